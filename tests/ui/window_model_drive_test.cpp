// The desktop and the window model, given the same actions, end in the same
// settings, pitch label, preview image, undo state and recipe.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "recipe/recipe.h"
#include "render/render.h"
#include "scroll_driver.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/recipe_menu.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"
#include "window/window_model.h"

namespace kivora::ui::testing {
namespace {

// A file that cannot be opened reads as empty, and two such files would compare equal. Callers
// must therefore make sure that the files exist first.
std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps what the model hands to its surroundings, so messages can be compared with the window's.
// Sounds to be played are dropped, as this test does not compare them.
struct ModelFace final : window::Face {
  void PlaySound(const render::SoundParameters&) override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void PutOnClipboard(const std::string& text) override { clipboard = text; }
  std::vector<std::string> messages;
  std::string clipboard;
};

// Holds a loaded window and a separate window model that share no state. They can agree only if
// both react alike to the same actions, so a test must drive both and then call ExpectSame.
class BothFaces : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Key presses are sent as shortcuts, which Qt delivers only in an active window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Both sources count up from 40, so the first draw on either side gets 40 and the next 41. If
    // one side drew once more than the other, the later random steps would differ.
    form->Recipes()->SetSeedSource([this] { return desktopSeed++; });
    model.SetSeedSource([this] { return modelSeed++; });
    model.Start();
  }
  void TearDown() override {
    // The menu belongs to the form, so it is closed before the base class destroys the window.
    form->Recipes()->Menu()->hide();
    WindowFixture::TearDown();
  }
  void Press(QKeyCombination keys) {
    // Sends the key to the focused widget, as a keyboard would, or to the window when nothing has
    // the focus.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), keys.key(), keys.keyboardModifiers());
  }
  void ExpectSame(const std::string& step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(form->ReadSoundParameters(), model.Settings());
    // An empty label from the model means there is nothing to compare, so the window's text is
    // left unchecked at that step.
    if (!model.PitchLabel().empty()) {
      EXPECT_EQ(form->Label1->text().toStdString(), model.PitchLabel());
    }
    // The model gives drawing steps, not pixels. They are painted on a fresh canvas of the
    // picture's size and font, and the result must match the window's image.
    EXPECT_EQ(form->Picture1->Canvas().Image(),
              Expected(*form, [this](PreviewCanvas& canvas) { DrawSteps(canvas, model.Preview()); }));
    EXPECT_EQ(form->Recipes()->Action(RecipeCommand::Undo)->isEnabled(), model.Enabled(window::Command::Undo));
    EXPECT_EQ(form->Recipes()->Action(RecipeCommand::Redo)->isEnabled(), model.Enabled(window::Command::Redo));
    EXPECT_EQ(form->Recipes()->RecipeLine().toStdString(), model.CopiedLine());
  }

  ModelFace face;
  // The model's time stands still unless a test moves it. This and face are declared before model,
  // which refers to both.
  std::chrono::steady_clock::time_point modelNow{std::chrono::hours(1)};
  window::WindowModel model{face, [this] { return modelNow; }};
  std::uint64_t desktopSeed = 40;
  std::uint64_t modelSeed = 40;
};

TEST_F(BothFaces, EndInTheSameStateAfterEveryStepOfAScriptedSequence) {
  ExpectSame("start");
  struct Step {
    std::string name;
    std::function<void()> desktop;
    std::function<void()> model;
  };
  const render::SoundTemplate& xylophone = *render::FindSoundTemplate("木琴");
  const std::string pasted = "sound.wav: --waveform triangle-wave --envelope cos --bpo --pitch 161";
  // Each row pairs one action on the real widgets with the model call that must have the same
  // effect. The order matters: the locked steps need the locks set before them, and undo and redo
  // work on the history the earlier rows leave.
  const std::vector<Step> steps{
      {"template", [&] { form->TemplateButton(xylophone)->click(); }, [&] { model.ClickTemplate(xylophone); }},
      {"list", [&] { form->Combo2->setCurrentIndex(3); }, [&] { model.ChooseEntry(window::Setting::Envelope, 3); }},
      {"arrow", [&] { ClickRightArrow(form->HScroll1); },
       [&] { model.MoveSlider(window::Setting::Pitch, window::SliderMove::SmallUp); }},
      {"switch", [&] { form->Check4->click(); }, [&] { model.SetSwitch(window::Setting::Vcf, true); }},
      {"track", [&] { ClickTrackRight(form->HScroll2); },
       [&] { model.MoveSlider(window::Setting::VcfLevel, window::SliderMove::LargeUp); }},
      {"random", [&] { Press(Qt::CTRL | Qt::Key_R); }, [&] { model.Run(window::Command::Random); }},
      {"locks",
       [&] {
         // trigger() toggles a lock while SetLock states the wanted value; they agree because both
         // locks are still off here.
         form->Recipes()->LockAction(window::Setting::Waveform)->trigger();
         form->Recipes()->LockAction(window::Setting::Pitch)->trigger();
       },
       [&] {
         model.SetLock(window::Setting::Waveform, true);
         model.SetLock(window::Setting::Pitch, true);
       }},
      {"locked random", [&] { Press(Qt::CTRL | Qt::Key_R); }, [&] { model.Run(window::Command::Random); }},
      {"locked mutate", [&] { Press(Qt::CTRL | Qt::Key_M); }, [&] { model.Run(window::Command::Mutate); }},
      {"undo", [&] { Press(Qt::CTRL | Qt::Key_Z); }, [&] { model.Run(window::Command::Undo); }},
      {"undo again", [&] { Press(Qt::CTRL | Qt::Key_Z); }, [&] { model.Run(window::Command::Undo); }},
      {"redo", [&] { Press(Qt::CTRL | Qt::Key_Y); }, [&] { model.Run(window::Command::Redo); }},
      {"paste",
       [&] {
         QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
         Press(Qt::CTRL | Qt::Key_V);
       },
       [&] { model.Paste(pasted); }},
      {"bad paste",
       [&] {
         QGuiApplication::clipboard()->setText("--waveform sawz");
         Press(Qt::CTRL | Qt::Key_V);
       },
       [&] { model.Paste("--waveform sawz"); }},
  };
  for (const Step& step : steps) {
    step.desktop();
    step.model();
    // Moves the model's clock on, so its next action comes a second after this one.
    modelNow += std::chrono::seconds(1);
    ExpectSame(step.name);
  }
  // One message over the whole sequence on each side, with the same text: the refused paste must
  // be reported, and no other step may add a message.
  ASSERT_EQ(messages.shown.size(), 1u);
  ASSERT_EQ(face.messages.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.toStdString(), face.messages[0]);

  // SAVE's bytes are those kivora-render writes from the model's recipe.
  const std::filesystem::path saved = dir.path() / "saved.wav";
  // The answer is queued before the click, because the scripted dialog cancels when it has none.
  saveDialog.answers.push_back(saved.string());
  form->Command9->click();
  ASSERT_TRUE(std::filesystem::exists(saved));
  QStringList args;
  // The recipe line is split into words by the recipe's own tokenizer, since QProcess passes
  // arguments without a shell to split them.
  for (const std::string& word : recipe::TokenizeRecipe(model.CopiedLine())) args << QString::fromStdString(word);
  const std::filesystem::path rendered = dir.path() / "rendered.wav";
  // The renderer gets the same template file as the window, so a difference in bytes can come only
  // from the sound made.
  args << "--wav-template" << QString::fromStdString(templatePath.string()) << "-o"
       << QString::fromStdString(rendered.string());
  QProcess render;
  render.start(KIVORA_RENDER_PATH, args);
  ASSERT_TRUE(render.waitForFinished(30000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  EXPECT_EQ(ReadBytes(rendered), ReadBytes(saved));
}

TEST_F(BothFaces, TheLockMenuHoldsEverySettingAndUnlocksThemAll) {
  QMenu* locks = form->Recipes()->LocksMenu();
  QStringList entries;
  for (QAction* action : locks->actions()) {
    if (!action->isSeparator()) entries << action->text();
  }
  // Ten settings in menu order, then the entry that releases them all. That entry must stay last,
  // as the end of this test triggers it by position.
  EXPECT_EQ(entries, QStringList({"波形", "音量の変化", "ピッチ変化", "波形変動", "大変化", "b.po", "VCF", "Resonance",
                                  "ピッチ", "VCFレベル", "すべて解除"}));
  EXPECT_EQ(locks->title(), "固定する項目");
  form->Recipes()->LockAction(window::Setting::Vcf)->trigger();
  form->Recipes()->LockAction(window::Setting::VcfLevel)->trigger();
  EXPECT_TRUE(form->Recipes()->Locks().Has(window::Setting::Vcf));
  const render::SoundParameters before = form->ReadSoundParameters();
  // Five draws, because a single random sound could keep the same two values by chance even
  // without a lock.
  for (int k = 0; k < 5; ++k) {
    Press(Qt::CTRL | Qt::Key_R);
    EXPECT_EQ(form->ReadSoundParameters().vcf, before.vcf);
    EXPECT_EQ(form->ReadSoundParameters().vcfLevel, before.vcfLevel);
  }
  locks->actions().back()->trigger();
  EXPECT_FALSE(form->Recipes()->Locks().Any());
  // The check mark in the menu must clear along with the stored set of locks.
  EXPECT_FALSE(form->Recipes()->LockAction(window::Setting::Vcf)->isChecked());
}

}  // namespace
}  // namespace kivora::ui::testing
