// The window's recipe commands on a fake sound device: the context menu
// and its shortcuts, random and mutate, undo and redo over every change.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "render/render.h"
#include "render/variation.h"
#include "scroll_driver.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/recipe_menu.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

class Recipes : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Recipes()->SetSeedSource([this] { return nextSeed++; });
  }
  void TearDown() override {
    form->Recipes()->Menu()->hide();
    WindowFixture::TearDown();
  }

  void Press(QKeyCombination keys) { QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(),
                                                     keys.key(), keys.keyboardModifiers()); }
  render::SoundParameters Settings() { return form->ReadSoundParameters(); }

  std::uint64_t nextSeed = 40;
};

TEST_F(Recipes, TheMenuHasItsSixEntriesWithTheirShortcutsAndAName) {
  QMenu* menu = form->Recipes()->Menu();
  QStringList entries;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) entries << action->text() + " " + action->shortcut().toString();
  }
  EXPECT_EQ(entries, QStringList({"レシピをコピー Ctrl+C", "レシピを貼り付け Ctrl+V", "ランダム Ctrl+R",
                                  "少し変える Ctrl+M", "元に戻す Ctrl+Z", "やり直し Ctrl+Y"}));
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
  QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, form->HScroll1->mapToGlobal(centre));
  QCoreApplication::sendEvent(form->HScroll1, &event);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  Press(Qt::SHIFT | Qt::Key_F10);
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(Recipes, RandomDrawsAsTheBatchRendererDrawsAndPlaysOnce) {
  const int plays = device.plays;
  Press(Qt::CTRL | Qt::Key_R);
  const render::SoundParameters drawn = render::RandomParameters(40);
  EXPECT_EQ(Settings(), drawn);
  EXPECT_EQ(device.plays, plays + 1);
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(drawn, 11024));
  EXPECT_EQ(form->Label1->text(), QString::number(drawn.pitch) + "Hz");
}

TEST_F(Recipes, MutateStepsFromTheCurrentSettingsAndPlays) {
  form->TemplateButton(*render::FindSoundTemplate("木琴"))->click();
  const render::SoundParameters base = Settings();
  const int plays = device.plays;
  Press(Qt::CTRL | Qt::Key_M);
  EXPECT_EQ(Settings(), render::MutateParameters(base, 40));
  EXPECT_NE(Settings(), base);
  EXPECT_EQ(device.plays, plays + 1);
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(Settings(), 11024));
}

TEST_F(Recipes, UndoRestoresEachChangeExactlyAndPlaysNothingRedoComesBack) {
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
  form->Combo2->setCurrentIndex((form->Combo2->currentIndex() + 1) % 5);
  note();
  ClickRightArrow(form->HScroll2);
  note();

  const int plays = device.plays;
  for (std::size_t k = seen.size() - 1; k > 0; --k) {
    Press(Qt::CTRL | Qt::Key_Z);
    ASSERT_EQ(Settings(), seen[k - 1]) << "undo to " << k - 1;
  }
  EXPECT_FALSE(form->Recipes()->Action(RecipeCommand::Undo)->isEnabled());
  Press(Qt::CTRL | Qt::Key_Z);  // nothing left: nothing changes
  EXPECT_EQ(Settings(), seen[0]);
  EXPECT_EQ(form->Label1->text(), "70Hz");  // the label follows the restored slider
  for (std::size_t k = 1; k < seen.size(); ++k) {
    Press(k % 2 == 0 ? (Qt::CTRL | Qt::Key_Y) : (Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    ASSERT_EQ(Settings(), seen[k]) << "redo to " << k;
  }
  EXPECT_EQ(device.plays, plays);
}

TEST_F(Recipes, UndoRedrawsThePreviewOfWhatItSetsBack) {
  form->HScroll2->setValue(200);
  form->Combo2->setCurrentIndex(2);
  Press(Qt::CTRL | Qt::Key_Z);  // the envelope goes back
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [](PreviewCanvas& c) { Draws(c, *EnvelopePreview(0)); }));
  Press(Qt::CTRL | Qt::Key_Z);  // then the VCF slider
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [](PreviewCanvas& c) { DrawVcfPlot(c, 50, 500); }));
}

TEST_F(Recipes, ADragThatComesBackIsNoChange) {
  QPoint at = SubControlRect(form->HScroll1, QStyle::SC_ScrollBarSlider).center();
  SendMouse(form->HScroll1, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseMove, at + QPoint(40, 0), Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseMove, at, Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseButtonRelease, at, Qt::NoButton);
  const SettingsHistory* history = form->Recipes()->History();
  ASSERT_NE(history, nullptr);
  EXPECT_FALSE(history->CanUndo());
}

}  // namespace
}  // namespace kivora::ui::testing
