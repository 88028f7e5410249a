// The window's recipe commands on a fake sound device: the context menu
// and its shortcuts, random and mutate, undo and redo over every change.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QRegularExpression>
#include <QProcess>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include "recipe/recipe.h"
#include "render/render.h"
#include "render/audible.h"
#include "render/variation.h"
#include "scroll_driver.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/accessibility.h"
#include "ui/recipe_menu.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// Drives the window's recipe commands through their menu, keys and direct calls, then checks the
// settings read back from the form, the sound device's play count and the spoken news. The fixture
// activates the window and replaces the random seed with a counter, so a draw can be compared with
// what the render library gives for the same seed. Commands change the form's controls, and the
// undo history records those changes, so the undo tests depend on the order in which changes are
// made. Recipe text travels through the real clipboard, and one test feeds a copied line to the
// separate renderer program.
std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Recipes : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Focus and key shortcuts work only in an active window, so the wait must succeed before a
    // test sends keys.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The post-increment hands out 40 to the first draw, 41 to the next and so on. The source
    // reads the member at each call, so a test can assign nextSeed just before a command to choose
    // its seed.
    form->Recipes()->SetSeedSource([this] { return nextSeed++; });
  }
  void TearDown() override {
    // A test may end with the menu still open, so the popup is closed while the form is still
    // there, before the base fixture takes down its own state.
    form->Recipes()->Menu()->hide();
    WindowFixture::TearDown();
  }

  // Sends the keys to the focused widget, as a real keyboard would, and to the window itself when
  // nothing has the focus. A command's shortcut is thereby tested from wherever the test left the
  // focus.
  void Press(QKeyCombination keys) { QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(),
                                                     keys.key(), keys.keyboardModifiers()); }
  render::SoundParameters Settings() { return form->ReadSoundParameters(); }

  std::uint64_t nextSeed = 40;
};

TEST_F(Recipes, TheMenuHasItsSixEntriesWithTheirShortcutsAndAName) {
  QMenu* menu = form->Recipes()->Menu();
  QStringList entries;
  for (QAction* action : menu->actions()) {
    // Joins the text, a blank and the first shortcut: the copy entry gives "レシピをコピー\tCtrl+C" plus
    // " Ctrl+C". An entry without a shortcut therefore ends in a bare blank, as 固定する項目 does in the
    // expected list.
    if (!action->isSeparator()) entries << action->text() + " " + action->shortcut().toString();
  }
  // Each entry's text says its shortcut after a tab, for a reader to hear.
  EXPECT_EQ(entries, QStringList({"レシピをコピー\tCtrl+C Ctrl+C", "レシピを貼り付け\tCtrl+V Ctrl+V",
                                  "ランダム\tCtrl+R Ctrl+R", "少し変える\tCtrl+M Ctrl+M", "固定する項目 ", "元に戻す\tCtrl+Z Ctrl+Z",
                                  "やり直し\tCtrl+Y Ctrl+Y"}));
  // shortcut() returns just the first key sequence, so the second one for redo is visible only
  // through shortcuts().
  EXPECT_EQ(form->Recipes()->Action(RecipeCommand::Redo)->shortcuts(),
            QList<QKeySequence>({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
  EXPECT_EQ(menu->accessibleName(), "レシピ");
}

TEST_F(Recipes, TheMenuOpensOnTheBackgroundAndOnEveryKindOfControl) {
  QMenu* menu = form->Recipes()->Menu();
  const std::vector<QWidget*> targets{form.get(),     form->Frame1,   form->Combo1,
                                      form->HScroll1, form->Check4,   form->Picture1,
                                      form->Command9, form->TemplateButton(render::kSoundTemplates[0])};
  for (QWidget* target : targets) {
    // The menu is closed before each target, otherwise it would still be visible from the previous
    // one and the check would pass without this target opening it.
    menu->hide();
    // A right click on the window system's side reaches the widget as this event.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(target, &event);
    EXPECT_TRUE(menu->isVisible()) << target->objectName().toStdString();
  }
}

TEST_F(Recipes, TheKeyboardOpensTheMenu) {
  QMenu* menu = form->Recipes()->Menu();
  form->HScroll1->setFocus();
  // What the window system makes of the Menu key, sent to the focus.
  const QPoint centre = form->HScroll1->rect().center();
  // The window system puts a keyboard request where the mouse happens to be.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), form->mapToGlobal(QPoint(500, 400)));
  QCoreApplication::sendEvent(form->HScroll1, &event);
  EXPECT_TRUE(menu->isVisible());
  // The event carried the global position of (500, 400) in the window, so a menu placed from the
  // event instead of the control's centre would fail here.
  EXPECT_EQ(menu->pos(), form->HScroll1->mapToGlobal(centre));  // on the control, not at the mouse
  EXPECT_EQ(menu->activeAction(), form->Recipes()->Action(RecipeCommand::Copy)) << "the first entry is highlighted";
  menu->hide();
  Press(Qt::SHIFT | Qt::Key_F10);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->activeAction(), form->Recipes()->Action(RecipeCommand::Copy));
  // The arrows reach a disabled entry: nothing to undo or redo yet.
  QTest::keyClick(menu, Qt::Key_Up);
  // Up from the first entry wraps round to the last one, which is redo. It is disabled in a fresh
  // window, yet it must still take the highlight so that a reader can find it.
  EXPECT_EQ(menu->activeAction(), form->Recipes()->Action(RecipeCommand::Redo));
  EXPECT_FALSE(menu->activeAction()->isEnabled());
  menu->hide();
  // From the mouse nothing is highlighted until the pointer moves.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), form->Combo1->mapToGlobal(QPoint(2, 2)));
  QCoreApplication::sendEvent(form->Combo1, &click);
  EXPECT_EQ(menu->activeAction(), nullptr);
}

// What a reader hears once a command ran: once, saying what changed.
struct NewsCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<void(Form1&)> before;  // sets the scene; not heard
  std::function<void(Form1&)> act;
  // The news from the settings before and after the act; nullopt: nothing is said.
  std::function<std::optional<QString>(const render::SoundParameters&, const render::SoundParameters&)> news;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const NewsCase& c, std::ostream* out) { *out << c.name; }

// Runs the command without going through its menu action, so it also reaches undo when there is
// nothing to undo and the action is disabled. The "ByItsKeys" cases cover the other path: Qt does
// not trigger a disabled action from its shortcut, yet the news must still be spoken.
void Run(Form1& f, RecipeCommand command) { f.Recipes()->Run(command); }

// Builds the expected news from the same SettingsChangeWords the SettingsChange test pins to
// literal text. The cases using it therefore check the heading, the full-width colon and which two
// states are compared, whatever values the seed draws.
QString Said(const char* done, const render::SoundParameters& before, const render::SoundParameters& after) {
  return QString::fromUtf8(done) + "：" + SettingsChangeWords(before, after);
}

const NewsCase kNews[] = {
    {"Copy", [](Form1&) {}, [](Form1& f) { Run(f, RecipeCommand::Copy); },
     [](auto&, auto&) { return std::optional<QString>("コピーしました"); }},
    {"Random", [](Form1&) {}, [](Form1& f) { Run(f, RecipeCommand::Random); },
     [](auto& a, auto& b) { return std::optional<QString>(Said("ランダム", a, b)); }},
    {"Mutate", [](Form1&) {}, [](Form1& f) { Run(f, RecipeCommand::Mutate); },
     [](auto& a, auto& b) { return std::optional<QString>(Said("少し変えました", a, b)); }},
    {"UndoATemplate", [](Form1& f) { f.TemplateButton(*render::FindSoundTemplate("電話"))->click(); },
     [](Form1& f) { Run(f, RecipeCommand::Undo); },
     [](auto&, auto&) { return std::optional<QString>("元に戻しました：ピッチ変化 周波数固定"); }},
    {"RedoIt",
     [](Form1& f) {
       // Redo needs a step that was undone: the slider goes from its default 70 to 77, the undo
       // takes it back, and the act then has exactly this one change to bring forward.
       f.HScroll1->setValue(77);
       Run(f, RecipeCommand::Undo);
     },
     [](Form1& f) { Run(f, RecipeCommand::Redo); },
     [](auto&, auto&) { return std::optional<QString>("やり直しました：ピッチ 77Hz"); }},
    {"NothingToUndo", [](Form1&) {}, [](Form1& f) { Run(f, RecipeCommand::Undo); },
     [](auto&, auto&) { return std::optional<QString>("これ以上元に戻せません"); }},
    {"NothingToUndoByItsKeys", [](Form1&) {},
     [](Form1& f) { QTest::keyClick(f.cmdPlay, Qt::Key_Z, Qt::ControlModifier); },
     [](auto&, auto&) { return std::optional<QString>("これ以上元に戻せません"); }},
    {"NothingToRedoByItsKeys", [](Form1&) {},
     [](Form1& f) { QTest::keyClick(f.cmdPlay, Qt::Key_Y, Qt::ControlModifier); },
     [](auto&, auto&) { return std::optional<QString>("これ以上やり直せません"); }},
    {"Paste",
     [](Form1&) { QGuiApplication::clipboard()->setText("--waveform Saw --vcf --pitch 140"); },
     [](Form1& f) { Run(f, RecipeCommand::Paste); },
     [](auto&, auto&) { return std::optional<QString>("貼り付けました：波形 Saw、VCF オン、ピッチ 140Hz"); }},
    {"PasteOfTheSameSettings", [](Form1&) { QGuiApplication::clipboard()->setText("--waveform Square"); },
     [](Form1& f) { Run(f, RecipeCommand::Paste); },
     [](auto&, auto&) { return std::optional<QString>("貼り付けました：変化なし"); }},
    // Its box says what is wrong.
    {"RefusedPaste", [](Form1&) { QGuiApplication::clipboard()->setText("hello"); },
     [](Form1& f) { Run(f, RecipeCommand::Paste); }, [](auto&, auto&) { return std::optional<QString>(); }},
    {"Template", [](Form1&) {}, [](Form1& f) { f.TemplateButton(*render::FindSoundTemplate("鉄"))->click(); },
     [](auto&, auto&) {
       // Undo and paste name only the differences, but a template's news names the settings it
       // sets even where they stay the same: 大変化 オフ is listed although a fresh window already has
       // it off.
       return std::optional<QString>(
           "鉄：波形 SQUARE WAVE、音量の変化 フェードアウト、ピッチ変化 周波数SQUARE変動、波形変動 オフ、大変化 オフ");
     }},
};

class CommandNews : public WindowFixture, public ::testing::WithParamInterface<NewsCase> {};

// The order matters: the scene is set first, then the listener is attached so that the scene's own
// news is not collected, then the settings are read as the "before" state. Only after that does
// the act run, and the expected words are worked out from the two states. Comparing the whole list
// catches a message said twice as well as a wrong one.
TEST_P(CommandNews, SayWhatTheCommandDidOnce) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  // This fixture does not derive from Recipes and so has no counter; a constant seed keeps the
  // random and mutate cases repeatable.
  form->Recipes()->SetSeedSource([] { return 7; });
  GetParam().before(*form);
  QStringList heard;
  form->Announcements()->SetListener([&heard](const QString& news) { heard << news; });
  const render::SoundParameters before = form->ReadSoundParameters();
  GetParam().act(*form);
  const std::optional<QString> expected = GetParam().news(before, form->ReadSoundParameters());
  EXPECT_EQ(heard, expected ? QStringList{*expected} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandNews, ::testing::ValuesIn(kNews),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Recipes, ChangesMadeByACommandLeaveTheFocusedListQuiet) {
  form->Combo1->setFocus(Qt::TabFocusReason);
  auto* spoken = dynamic_cast<SpokenTextAccessible*>(QAccessible::queryAccessibleInterface(form->Combo1));
  ASSERT_NE(spoken, nullptr);
  QStringList inserted;
  // Takes the place of the real announcement to the platform, so the text the list would have a
  // reader speak is collected here. Each event is read as a text insertion.
  spoken->SetAnnouncer([&inserted](QAccessibleEvent& event) {
    inserted << static_cast<QAccessibleTextInsertEvent&>(event).textInserted();
  });
  QStringList heard;
  form->Announcements()->SetListener([&heard](const QString& news) { heard << news; });
  Press(Qt::CTRL | Qt::Key_R);
  // The test has a point only if the command really changes the focused list's entry; with an
  // unchanged index the list would have had nothing of its own to say.
  ASSERT_NE(form->Combo1->currentIndex(), 0) << "seed 40 changes the waveform";
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(inserted, QStringList{heard.front()}) << "the list tells the command's news, not its own entry";
  // The news stays the list's text until its own words change.
  EXPECT_EQ(spoken->text(0, -1), heard.front());
  QTest::keyClick(form->Combo1, Qt::Key_Down);
  EXPECT_EQ(spoken->text(0, -1), form->Combo1->currentText());
}

TEST_F(Recipes, SaveSaysTheFilesNameAndACancelNothing) {
  QStringList heard;
  form->Announcements()->SetListener([&heard](const QString& news) { heard << news; });
  // The fake dialog gives these answers in turn: the first click saves to the path, the second is
  // cancelled. One message for two clicks shows that the cancel is silent, and its text holds the
  // file's name without the folder.
  saveDialog.answers = {(dir.path() / "bang.wav").string(), std::nullopt};
  form->Command9->setFocus(Qt::TabFocusReason);
  form->Command9->click();
  form->Command9->click();
  EXPECT_EQ(heard, QStringList{"保存しました：bang.wav"});
}

// The fields are assigned in a different order from the one expected, so the words must follow the
// controls and not the assignments. Fields that are equal, such as the envelope, are left out.
TEST(SettingsChange, NamesWhatChangedInTheControlsOrder) {
  render::SoundParameters before;
  render::SoundParameters after = before;
  EXPECT_EQ(SettingsChangeWords(before, after), "");
  after.vcfLevel = 7;
  after.pitch = 128;
  after.resonance = true;
  after.bigChange = true;
  after.pitchMode = 2;
  after.waveform = 1;
  EXPECT_EQ(SettingsChangeWords(before, after),
            "波形 Saw、ピッチ変化 ノイズ、大変化 オン、Resonance オン、ピッチ 128Hz、VCFレベル 7");
  // Swapping the arguments shows that the values named are those of the second one: going back,
  // the pitch reads 70Hz and the VCF level 50, which are the defaults.
  EXPECT_EQ(SettingsChangeWords(after, before),
            "波形 Square、ピッチ変化 周波数固定、大変化 オフ、Resonance オフ、ピッチ 70Hz、VCFレベル 50");
}

TEST_F(Recipes, TheWindowsTooltipNamesTheMenuAndItsKeys) {
  const QString help = form->toolTip();
  EXPECT_TRUE(help.contains("Shift+F10")) << help.toStdString();
  for (RecipeCommand command : {RecipeCommand::Copy, RecipeCommand::Redo}) {
    // An entry's text separates its name from its shortcut with a tab, while the tooltip writes a
    // blank there, so the tab is replaced before searching.
    const QString entry = form->Recipes()->Action(command)->text().replace('\t', ' ');
    EXPECT_TRUE(help.contains(entry)) << entry.toStdString();
  }
}

TEST_F(Recipes, RandomDrawsAsTheBatchRendererDrawsAndPlaysOnce) {
  // Only the increase is compared, so plays from before the command do not matter.
  const int plays = device.plays;
  Press(Qt::CTRL | Qt::Key_R);
  const render::SoundParameters drawn = render::RandomParameters(40);
  EXPECT_EQ(Settings(), drawn);
  EXPECT_EQ(device.plays, plays + 1);
  // Matching the settings is not enough: the samples handed to the device must also be the ones
  // rendered from the drawn settings, not from those the window had before.
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(drawn, 11024));
  EXPECT_EQ(form->Label1->text(), QString::number(drawn.pitch) + "Hz");
}

TEST_F(Recipes, MutateStepsFromTheCurrentSettingsAndPlays) {
  form->TemplateButton(*render::FindSoundTemplate("木琴"))->click();
  const render::SoundParameters base = Settings();
  // Counted after the template click, so a play caused by the click is not mistaken for the one
  // mutate must cause.
  const int plays = device.plays;
  Press(Qt::CTRL | Qt::Key_M);
  // Clicking the template uses up no seed, so mutate still gets the first one, 40.
  EXPECT_EQ(Settings(), render::MutateParameters(base, 40));
  EXPECT_NE(Settings(), base);
  EXPECT_EQ(device.plays, plays + 1);
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(Settings(), 11024));
}

// 電話 with seed 6 moves the VCF level alone, which it never reads (neither
// VCF nor Resonance is on): the window draws again until the step is heard.
TEST_F(Recipes, MutateNeverGivesASoundThatSoundsAsItsBase) {
  form->TemplateButton(*render::FindSoundTemplate("電話"))->click();
  const render::SoundParameters base = Settings();
  // Guards the premise: seed 6 must yield a step with the same samples as its base. If the
  // mutation rules change so that it no longer does, the test stops here instead of passing
  // without having tried a redraw.
  ASSERT_EQ(render::RenderSamples(render::MutateParameters(base, 6), 11024), render::RenderSamples(base, 11024));
  nextSeed = 6;
  Press(Qt::CTRL | Qt::Key_M);
  EXPECT_NE(render::RenderSamples(Settings(), 11024), render::RenderSamples(base, 11024));
  // Ties the window to the library's own redraw rule, so both arrive at the same settings from the
  // same base and starting seed, not merely at some other audible sound.
  EXPECT_EQ(Settings(), render::DistinctMutations(base, 11024).Next(6));
}

TEST_F(Recipes, UndoRestoresEachChangeExactlyAndPlaysNothingRedoComesBack) {
  // Holds the starting state and the state after each change: seven changes make eight entries, so
  // undoing from entry k must give entry k - 1, and redo walks the same list upwards.
  std::vector<render::SoundParameters> seen{Settings()};
  const auto note = [&] { seen.push_back(Settings()); };
  form->TemplateButton(*render::FindSoundTemplate("ゴム"))->click();  // five controls, one change
  note();
  Press(Qt::CTRL | Qt::Key_R);
  note();
  form->Check5->click();
  note();
  Press(Qt::CTRL | Qt::Key_M);
  note();
  DragThumb(form->HScroll1, 4, 15);  // one drag, one change
  note();
  // Stepping by one with a wrap at the end picks a different, valid envelope whatever the random
  // draw and the mutation left selected. Selecting the current one again would be no change and
  // would put the list out of step with the history.
  form->Combo2->setCurrentIndex((form->Combo2->currentIndex() + 1) % render::kEnvelopeCount);
  note();
  ClickRightArrow(form->HScroll2);
  note();

  // Taken once all the changes are made, because random and mutate do play; from here on the count
  // must stand still through every undo and redo.
  const int plays = device.plays;
  for (std::size_t k = seen.size() - 1; k > 0; --k) {
    Press(Qt::CTRL | Qt::Key_Z);
    // Stops at the first mismatch, since each later step would be compared with the wrong entry.
    ASSERT_EQ(Settings(), seen[k - 1]) << "undo to " << k - 1;
  }
  EXPECT_FALSE(form->Recipes()->Action(RecipeCommand::Undo)->isEnabled());
  Press(Qt::CTRL | Qt::Key_Z);  // nothing left: nothing changes
  EXPECT_EQ(Settings(), seen[0]);
  EXPECT_EQ(form->Label1->text(), "70Hz");  // the label follows the restored slider
  for (std::size_t k = 1; k < seen.size(); ++k) {
    // Alternates the two key sequences of redo: odd steps use Ctrl+Shift+Z and even ones Ctrl+Y,
    // so both are shown to walk the same history.
    Press(k % 2 == 0 ? (Qt::CTRL | Qt::Key_Y) : (Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    ASSERT_EQ(Settings(), seen[k]) << "redo to " << k;
  }
  EXPECT_EQ(device.plays, plays);
}

TEST_F(Recipes, UndoRedrawsThePreviewOfWhatItSetsBack) {
  // The slider is moved before the envelope so that undo meets them in reverse: first the
  // envelope's preview must appear, then the VCF plot at the restored level of 50.
  form->HScroll2->setValue(200);
  form->Combo2->setCurrentIndex(render::ListIndex(render::Envelope::FadeIn));
  Press(Qt::CTRL | Qt::Key_Z);  // the envelope goes back
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [](PreviewCanvas& c) {
              Draws(c, EnvelopePreview(render::ListIndex(render::Envelope::Continue))->shape);
            }));
  Press(Qt::CTRL | Qt::Key_Z);  // then the VCF slider
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [](PreviewCanvas& c) { DrawVcfPlot(c, 50, 500); }));
}

// What the window copies, kivora-render turns into the bytes SAVE writes.
TEST_F(Recipes, CopiedRecipeRendersTheSavedFileAndGoesToBothClipboards) {
  form->TemplateButton(*render::FindSoundTemplate("ﾌﾞﾗｽ ｾｸｼｮﾝ"))->click();
  form->Check4->click();
  form->Check5->click();
  form->HScroll1->setValue(133);
  form->HScroll2->setValue(85);
  Press(Qt::CTRL | Qt::Key_C);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString line = clipboard->text();
  // The name with blanks is quoted so that it stays one word. Switches that are on appear as bare
  // options, and those that are off are left out altogether.
  EXPECT_EQ(line.toStdString(),
            "--waveform 'PULSE WAVE 2' --envelope 続く --pitch-mode 周波数固定 --vcf --resonance --pitch 133 "
            "--vcf-level 85");
  // Only some platforms, such as X11, have a separate selection clipboard; elsewhere there is
  // nothing to compare.
  if (clipboard->supportsSelection()) {
    EXPECT_EQ(clipboard->text(QClipboard::Selection), line);
  }

  const std::filesystem::path saved = dir.path() / "saved.wav";
  saveDialog.answers.push_back(saved.string());
  form->Command9->click();
  ASSERT_TRUE(std::filesystem::exists(saved));

  QStringList args;
  // QProcess passes its arguments straight to the program without a shell, so the quotes must be
  // resolved here: 'PULSE WAVE 2' has to arrive as one argument without its quote marks.
  for (const std::string& word : recipe::TokenizeRecipe(line.toStdString())) args << QString::fromStdString(word);
  const std::filesystem::path rendered = dir.path() / "rendered.wav";
  args << "--wav-template" << QString::fromStdString(templatePath.string()) << "-o"
       << QString::fromStdString(rendered.string());
  QProcess render;
  render.start(KIVORA_RENDER_PATH, args);
  ASSERT_TRUE(render.waitForFinished(30000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  // Compares whole files, so a difference in the header counts as much as one in the samples.
  EXPECT_EQ(ReadBytes(rendered), ReadBytes(saved));
}

TEST_F(Recipes, PasteSetsTheControlsAsATemplateWouldAndPlaysNothing) {
  // One line tries several forms at once: blanks around it, an English template name, a value
  // after a blank and one after "=". The seed and format options are accepted, though the window's
  // settings have no place for them.
  QGuiApplication::clipboard()->setText(
      "  --template telephone --envelope fade-out --bpo --pitch 154 --vcf-level=321 --seed 4 --format 48000,16,2\n");
  const int plays = device.plays;
  Press(Qt::CTRL | Qt::Key_V);
  render::SoundParameters expected;
  // The template is applied first and the line's own options after it, because an explicit
  // --envelope must win over the envelope the template sets.
  render::ApplySoundTemplate(*render::FindSoundTemplate("電話"), expected);
  expected.envelope = render::ListIndex(render::Envelope::FadeOut);
  expected.bpo = true;
  expected.pitch = 154;
  expected.vcfLevel = 321;
  EXPECT_EQ(Settings(), expected);
  EXPECT_EQ(form->Combo3->currentIndex(), render::ListIndex(render::PitchMode::Square));
  EXPECT_EQ(form->HScroll2->value(), 321);
  EXPECT_EQ(form->Label1->text(), "154Hz");
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [](PreviewCanvas& c) { DrawVcfPlot(c, 321, 500); }));
  EXPECT_EQ(device.plays, plays);
  EXPECT_TRUE(messages.shown.empty());
  Press(Qt::CTRL | Qt::Key_C);  // the same settings, written out in full
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "--waveform Square --envelope フェードアウト --pitch-mode 周波数SQUARE変動 --bpo --pitch 154 "
            "--vcf-level 321");
  Press(Qt::CTRL | Qt::Key_Z);  // a paste is one change
  // A single undo takes back the template and all four options together, down to the defaults,
  // which the next paste then starts from.
  EXPECT_EQ(Settings(), render::SoundParameters{});

  // A line as --random prints it for a batch, its file name first.
  QGuiApplication::clipboard()->setText("random-7-1.wav: --waveform 'Inv Sine' --pitch 116 --seed 7");
  Press(Qt::CTRL | Qt::Key_V);
  EXPECT_EQ(form->Combo1->currentIndex(), render::ListIndex(render::Waveform::InvSine));
  EXPECT_EQ(form->HScroll1->value(), 116);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Recipes, ABadLineChangesNothingAndSaysWhatIsWrong) {
  struct Case {
    const char* line;
    const char* japanese;  // the part that names the fault
    const char* fix;       // the part that says how to put it right
  };
  const Case cases[] = {
      {"--waveform Saw --pitch 300", "「--pitch」の値「300」は使えません", "直してください"},
      {"--waveform Saxophone", "「--waveform」の値「Saxophone」は使えません", "直してください"},
      {"--wavefrom Saw", "「--wavefrom」という設定はありません", "確かめてください"},
      {"--wave Saw", "「--wave」がどの設定か決まりません", "略さずに"},
      {"--waveform 'Inv Sine", "引用符", "閉じてください"},
      {"--random", "「--random」はレシピに入れられません", "消してください"},
      {"Saw", "「Saw」は設定ではありません", "名前に値を続けて"},
      {"--pitch", "「--pitch」に値がありません", "値を書いてください"},
      {"--vcf=1", "「--vcf」は値を取りません", "消してください"},
      {"--format 44100,32f,1 --container flac", "「--container」はこのレシピとは組み合わせられません", "変えてください"},
      {"", "クリップボードにレシピがありません", "貼り付けてください"},
      {"--pitch 77\n--pitch 84", "一行だけ", "貼り付けてください"},
  };
  // A value quoted in the refusal is cut, so the box stays narrow.
  const std::string longValue = "--waveform " + std::string(5000, 'x');
  const std::string longOption = "--" + std::string(5000, 'x');
  // Longer than a recipe can be: refused at once, without being read.
  const std::string huge = "--waveform " + std::string(1 << 20, 'y');
  // Makes one known change before the refused pastes. At the end a single undo must take back
  // exactly this switch, which it could not do if a refused line had left a step of its own in the
  // history.
  form->Check1->click();
  const render::SoundParameters before = Settings();
  for (const Case& c : cases) {
    messages.shown.clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.line));
    Press(Qt::CTRL | Qt::Key_V);
    EXPECT_EQ(Settings(), before) << c.line;
    // Must hold before the first message is read below, as an empty list has no element 0.
    ASSERT_EQ(messages.shown.size(), 1u) << c.line;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages.shown[0].caption, "Kivora");
    const QString text = messages.shown[0].text;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.japanese))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.fix))) << text.toStdString();
    // Wholly Japanese: outside the names and values it quotes, no Latin
    // letter (no English reason, no command-line advice).
    QString outside = text;
    // Removes each quoted part from 「 to the nearest 」, so option names and values in Latin
    // letters do not count. "「--pitch」の値「300」は使えません" becomes "の値は使えません".
    outside.remove(QRegularExpression(QStringLiteral("「[^」]*」")));
    EXPECT_FALSE(outside.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
    EXPECT_FALSE(text.contains('\n')) << text.toStdString();
  }
  for (const std::string& line : {longValue, longOption, huge}) {
    messages.shown.clear();
    QGuiApplication::clipboard()->setText(QString::fromStdString(line));
    Press(Qt::CTRL | Qt::Key_V);
    EXPECT_EQ(Settings(), before);
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    // The pasted text runs to 5000 characters and more, so this bound fails if the message repeats
    // it uncut.
    EXPECT_LT(text.size(), 600) << text.left(600).toStdString();
    if (line == huge) {
      EXPECT_EQ(text, QStringLiteral("クリップボードの文字が長すぎます。レシピは 64 KB までの一行です。"));
    } else {
      // Both quotes keep the first 79 characters and then an ellipsis. For the option, its two
      // dashes count towards them, leaving 77 of the 5000 x's; the value is x's throughout, so 79
      // of them remain.
      const std::string shown = line == longOption ? "--" + std::string(77, 'x') : std::string(79, 'x');
      EXPECT_TRUE(text.contains(QString::fromStdString("「" + shown + "…」"))) << text.toStdString();
    }
  }
  Press(Qt::CTRL | Qt::Key_Z);  // the switch, not a refused paste
  EXPECT_FALSE(form->Check1->isChecked());
}

TEST_F(Recipes, ADragThatComesBackIsNoChange) {
  QPoint at = SubControlRect(form->HScroll1, QStyle::SC_ScrollBarSlider).center();
  SendMouse(form->HScroll1, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseMove, at + QPoint(40, 0), Qt::LeftButton);
  // Returns to the exact point of the press before the release, so the drag ends on the value it
  // began with.
  SendMouse(form->HScroll1, QEvent::MouseMove, at, Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseButtonRelease, at, Qt::NoButton);
  const SettingsHistory* history = form->Recipes()->History();
  ASSERT_NE(history, nullptr);
  // A whole drag counts as one change from its start to its end. With both equal there must be no
  // undo step, whatever values the slider passed on the way.
  EXPECT_FALSE(history->CanUndo());
}

}  // namespace
}  // namespace kivora::ui::testing
