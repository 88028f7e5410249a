// Form1 as the keyboard and a screen reader meet it: where Tab goes, the
// role and name of every control, Label1 as HScroll1's label, and Picture1
// described in words as its drawing changes.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "render/catalog.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

using TabOrder = WindowFixture;
using ScreenReader = WindowFixture;

// The left column top to bottom, then the right; inside a frame, rows top
// to bottom and each row left to right.
const QStringList kEyeOrder{
    "cmdPlay",   "Combo1",    "HScroll1",  "Combo2",    "Combo3",    "Check1",    "Check2",
    "Check3",    "Check4",    "HScroll2",  "Check5",    "Command1",  "Command2",  "Command3",
    "Command4",  "Command5",  "Command6",  "Command7",  "Command8",  "Command10", "Command14",
    "Command15", "Command16", "Command17", "Command18", "Command19", "Command21", "Command20",
    "Command22", "Command23", "Command24", "Command9",
};

// Where the focus is after each of `presses` Tab keys.
QStringList FocusAfterKeys(Qt::KeyboardModifiers modifiers, int presses) {
  QStringList visited;
  for (int k = 0; k < presses; ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    visited << QApplication::focusWidget()->objectName();
  }
  return visited;
}

TEST_F(TabOrder, FollowsTheEyeAndComesRound) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  QStringList expected = kEyeOrder.mid(1);
  expected << "cmdPlay";
  EXPECT_EQ(FocusAfterKeys(Qt::NoModifier, static_cast<int>(kEyeOrder.size())), expected);
}

TEST_F(TabOrder, BackTabGoesTheOtherWay) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  QStringList expected;
  for (qsizetype k = kEyeOrder.size() - 1; k >= 0; --k) expected << kEyeOrder[k];
  EXPECT_EQ(FocusAfterKeys(Qt::ShiftModifier, static_cast<int>(kEyeOrder.size())), expected);
}

struct Spoken {
  const char* control;
  QAccessible::Role role;
  const char* name;
  const char* labelledBy = nullptr;  // the name of its first label, where it has one
};

const Spoken kSpoken[] = {
    {"Form1", QAccessible::Window, "Kivora"},
    {"cmdPlay", QAccessible::Button, "Play"},
    {"Combo1", QAccessible::ComboBox, "Square", "波形"},  // a list by its entry, what it sets by its label
    {"HScroll1", QAccessible::ScrollBar, "ピッチ", ""},  // Label1, empty at start
    {"Label1", QAccessible::StaticText, ""},  // its text, empty until the slider moves
    {"Frame1", QAccessible::Grouping, "エフェクター"},
    {"Combo2", QAccessible::ComboBox, "続く", "音量の変化"},
    {"Combo3", QAccessible::ComboBox, "周波数固定", "ピッチ変化"},
    {"Check1", QAccessible::CheckBox, "波形変動"},
    {"Check2", QAccessible::CheckBox, "大変化"},
    {"Check3", QAccessible::CheckBox, "b.po"},
    {"Frame4", QAccessible::Grouping, "音質"},
    {"Check4", QAccessible::CheckBox, "VCF"},
    {"HScroll2", QAccessible::ScrollBar, "VCFレベル"},
    {"Check5", QAccessible::CheckBox, "Resonance"},
    {"Frame2", QAccessible::Grouping, "テンプレート"},
    {"Frame5", QAccessible::Grouping, "設定プレビュー"},
    {"Picture1", QAccessible::Graphic, "プレビュー図"},
    {"Frame7", QAccessible::Grouping, "その他"},
    {"Command21", QAccessible::Button, "バージョン情報"},
    {"Frame6", QAccessible::Grouping, "その他のテンプレート"},
    {"Command9", QAccessible::Button, "SAVE"},
};

void PrintTo(const Spoken& c, std::ostream* out) { *out << c.control; }

class ControlNames : public WindowFixture, public ::testing::WithParamInterface<Spoken> {};

TEST_P(ControlNames, HaveTheirRoleAndName) {
  auto* widget = form->objectName() == GetParam().control ? form.get() : form->findChild<QWidget*>(GetParam().control);
  ASSERT_NE(widget, nullptr);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->role(), GetParam().role);
  EXPECT_EQ(spoken->text(QAccessible::Name), QString::fromUtf8(GetParam().name));
  if (GetParam().labelledBy) {
    const auto labels = spoken->relations(QAccessible::Label);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QString::fromUtf8(GetParam().labelledBy));
  }
}

INSTANTIATE_TEST_SUITE_P(Form1, ControlNames, ::testing::ValuesIn(kSpoken),
                         [](const auto& row) { return std::string(row.param.control); });

TEST_F(ScreenReader, TemplateButtonsAreNamedByCaptionAndDescribedByTooltip) {
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(form->TemplateButton(tmpl));
    ASSERT_NE(spoken, nullptr) << tmpl.button;
    EXPECT_EQ(spoken->role(), QAccessible::Button) << tmpl.button;
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), tmpl.caption);
    EXPECT_EQ(spoken->text(QAccessible::Description).toStdString(), tmpl.tooltip);
  }
}

TEST_F(ScreenReader, LabelOneLabelsThePitchSliderAndSpeaksItsValue) {
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(form->HScroll1);
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form->Label1);
  const auto labels = slider->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].first, label);
  const auto labelled = label->relations(QAccessible::Labelled);
  ASSERT_EQ(labelled.size(), 1);
  EXPECT_EQ(labelled[0].first, slider);

  slider->valueInterface()->setCurrentValue(77);  // as a reader's user would set it
  EXPECT_EQ(form->HScroll1->value(), 77);
  EXPECT_EQ(label->text(QAccessible::Name), "77Hz");
  EXPECT_EQ(device.plays, 1);
}

struct PreviewCase {
  const char* name;
  std::function<void(Form1&)> act;
  PreviewShape shownShape;  // empty: the VCF plot at 200
  const char* description;
};

const PreviewCase kPreviews[] = {
    {"AtStartUp", [](Form1&) {}, PitchModePreview(0)->shape, "ピッチ変化「周波数固定」：上端の水平線"},
    {"FadeOut", [](Form1& f) { f.Combo2->setCurrentIndex(1); }, EnvelopePreview(1)->shape,
     "音量の変化「フェードアウト」：左上から右下へ下がる直線"},
    {"FadeInOut", [](Form1& f) { f.Combo2->setCurrentIndex(4); }, EnvelopePreview(4)->shape,
     "音量の変化「フェード イン/アウト」：左下から中央の上端へ上がり、右下へ下がる山形の線"},
    {"NoisePitch", [](Form1& f) { f.Combo3->setCurrentIndex(2); }, PitchModePreview(2)->shape,
     "ピッチ変化「ノイズ」：上端と下端を細かく往復するぎざぎざの線"},
    {"WaveVariation", [](Form1& f) { f.Check1->click(); }, WaveVariationPreview().shape,
     "「波形変動」：上端から下端、上端、下端へと折れるジグザグの線"},
    {"BigChangeOff", [](Form1& f) { f.Check2->click(); f.Combo2->setCurrentIndex(2); f.Check2->click(); },
     BigChangePreview().shape, "「大変化」：左下から右上へ上がる直線"},
    {"VcfSlider", [](Form1& f) { f.HScroll2->setValue(200); }, {},
     "VCFレベル 200：左端から200/500の位置まで上の線、そこから右端まで下の線。左に「低音」、右に「高音」"},
    // A template sets the lists and switches in turn; the last drawing stays.
    {"TemplateBounceEndsWithBigChange", [](Form1& f) { f.TemplateButton(*render::FindSoundTemplate("バウンド"))->click(); },
     BigChangePreview().shape, "「大変化」：左下から右上へ上がる直線"},
    {"TemplatePianoEndsWithItsEnvelope",
     [](Form1& f) {
       f.Combo3->setCurrentIndex(1);
       f.TemplateButton(*render::FindSoundTemplate("ピアノ"))->click();
     },
     PitchModePreview(0)->shape, "ピッチ変化「周波数固定」：上端の水平線"},
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }

class PreviewDescription : public WindowFixture, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewDescription, SaysWhatTheBoxShows) {
  const PreviewCase& c = GetParam();
  c.act(*form);
  const QImage expected = c.shownShape.empty()
                              ? Expected(*form, [](PreviewCanvas& canvas) { DrawVcfPlot(canvas, 200, 500); })
                              : Expected(*form, [&](PreviewCanvas& canvas) { Draws(canvas, c.shownShape); });
  EXPECT_EQ(form->Picture1->Image(), expected) << "the case expects the wrong drawing";
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(form->Picture1);
  EXPECT_EQ(spoken->text(QAccessible::Description), QString::fromUtf8(c.description));
}

INSTANTIATE_TEST_SUITE_P(Picture1, PreviewDescription, ::testing::ValuesIn(kPreviews),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::ui::testing
