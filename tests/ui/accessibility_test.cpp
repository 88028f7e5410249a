// Form1 as the keyboard and a screen reader meet it: where Tab goes, the
// role and name of every control, the words a reader hears for a list's
// entry and the pitch and when it hears them again, what a template sets,
// and Picture1 described in words as its drawing changes.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "render/catalog.h"
#include "ui/accessibility.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui/texts.h"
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
    "Command15", "Command16", "Command17", "Command18", "Command19", "Picture1",  "Command21", "Command20",
    "Command22", "Command23", "Command24", "Command9",
};

// Where the focus is after each of `presses` Tab keys.
QStringList FocusAfterKeys(Qt::KeyboardModifiers modifiers, int presses) {
  QStringList visited;
  for (int k = 0; k < presses; ++k) {
    // The key goes to the widget that has the focus at that moment, so each press starts where the
    // last one landed. QApplication::focusWidget() is null while no window of the program is
    // active, so a caller must activate the form and focus a control first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    visited << QApplication::focusWidget()->objectName();
  }
  return visited;
}

TEST_F(TabOrder, FollowsTheEyeAndComesRound) {
  // Focus moves only inside an active window; without the wait, setFocus would merely be
  // remembered by the window and focusWidget() could still be null at the first key press.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  // The visits are noted after each press, so the starting control is missing at the front: from
  // cmdPlay the first Tab lands on Combo1. The list has 33 names, and the 33rd press goes from
  // Command9 round to cmdPlay, which therefore stands last.
  QStringList expected = kEyeOrder.mid(1);
  expected << "cmdPlay";
  EXPECT_EQ(FocusAfterKeys(Qt::NoModifier, static_cast<int>(kEyeOrder.size())), expected);
}

TEST_F(TabOrder, BackTabGoesTheOtherWay) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  // Going backwards the wrap comes first: Shift+Tab on cmdPlay lands on Command9, and the 33rd
  // press arrives at cmdPlay. The plain reversed list is thus already right, with no name to move.
  QStringList expected;
  for (qsizetype k = kEyeOrder.size() - 1; k >= 0; --k) expected << kEyeOrder[k];
  EXPECT_EQ(FocusAfterKeys(Qt::ShiftModifier, static_cast<int>(kEyeOrder.size())), expected);
}

// One control as a reader should find it in a newly opened form. A null `value` skips the checks
// of state, text and selection; a null `words` means the text equals the value. Combo1 has
// "Square" for both, while HScroll1 has the value "70Hz" and the text "ピッチ 70Hz".
struct Spoken {
  const char* control;
  QAccessible::Role role;
  const char* name;
  const char* value = nullptr;  // the words a reader says for its state, where it has them
  const char* words = nullptr;  // its text for readers, where it differs from the value
};

const Spoken kSpoken[] = {
    {"Form1", QAccessible::Window, "Kivora"},
    {"cmdPlay", QAccessible::Button, "Play"},
    {"Combo1", QAccessible::ComboBox, "波形", "Square"},  // what a list sets, then its entry
    {"HScroll1", QAccessible::ScrollBar, "ピッチ", "70Hz", "ピッチ 70Hz"},  // a step says both
    {"Label1", QAccessible::StaticText, ""},  // its text, empty until the slider moves
    {"Frame1", QAccessible::Grouping, "エフェクター"},
    {"Combo2", QAccessible::ComboBox, "音量の変化", "続く"},
    {"Combo3", QAccessible::ComboBox, "ピッチ変化", "周波数固定"},
    {"Check1", QAccessible::CheckBox, "波形変動"},
    {"Check2", QAccessible::CheckBox, "大変化"},
    {"Check3", QAccessible::CheckBox, "b.po"},
    {"Frame4", QAccessible::Grouping, "音質"},
    {"Check4", QAccessible::CheckBox, "VCF"},
    {"HScroll2", QAccessible::ScrollBar, "VCFレベル", "50", "VCFレベル 50"},
    {"Check5", QAccessible::CheckBox, "Resonance"},
    {"Frame2", QAccessible::Grouping, "テンプレート"},
    {"Frame5", QAccessible::Grouping, "設定プレビュー"},
    {"Picture1", QAccessible::Graphic, "プレビュー図"},
    {"Frame7", QAccessible::Grouping, "その他"},
    {"Command21", QAccessible::Button, "バージョン情報"},
    {"Frame6", QAccessible::Grouping, "その他のテンプレート"},
    {"Command9", QAccessible::Button, "SAVE"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as the raw bytes of its pointers.
void PrintTo(const Spoken& c, std::ostream* out) { *out << c.control; }

// Reads the whole text from 0 to its character count. A control without a text interface gives a
// null QString, which compares equal to an empty one, so it fails against any row that expects
// words.
QString SpokenText(QAccessibleInterface* spoken) {
  QAccessibleTextInterface* text = spoken->textInterface();
  return text ? text->text(0, text->characterCount()) : QString();
}

class ControlNames : public WindowFixture, public ::testing::WithParamInterface<Spoken> {};

TEST_P(ControlNames, HaveTheirRoleAndName) {
  // findChild looks through descendants and not at the object it is called on, so the row for
  // Form1 itself has to be matched by name first.
  auto* widget = form->objectName() == GetParam().control ? form.get() : form->findChild<QWidget*>(GetParam().control);
  ASSERT_NE(widget, nullptr);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->role(), GetParam().role);
  EXPECT_EQ(spoken->text(QAccessible::Name), QString::fromUtf8(GetParam().name));
  // Rows without a value, such as the buttons and check boxes, end here; the rest are the three
  // lists and the two sliders, whose text interface is used below without a null check.
  if (GetParam().value) {
    // A label would make a reader say its text in place of the name; the
    // frame around it is no such label.
    for (const auto& [label, relation] : spoken->relations(QAccessible::Label)) {
      EXPECT_NE(label->role(), QAccessible::StaticText) << label->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(spoken->text(QAccessible::Value), QString::fromUtf8(GetParam().value));
    const char* words = GetParam().words ? GetParam().words : GetParam().value;
    EXPECT_EQ(SpokenText(spoken), QString::fromUtf8(words));
    // Selected: readers say inserted text when it is.
    int start = -1, end = -1;
    // The -1 starting values make a call that reports no selection fail. For "ピッチ 70Hz" the
    // selection must run from 0 to 8, in QString's UTF-16 units.
    spoken->textInterface()->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, SpokenText(spoken).size());
  }
}

// The control's name becomes the last part of the test's name, as in
// Form1/ControlNames.HaveTheirRoleAndName/Combo1. It must be unique in the table and made of
// letters, digits and underscores, or GoogleTest refuses to register it.
INSTANTIATE_TEST_SUITE_P(Form1, ControlNames, ::testing::ValuesIn(kSpoken),
                         [](const auto& row) { return std::string(row.param.control); });

// `caption` is the key the template is looked up by. `name` exists beside it because GoogleTest
// does not accept the Japanese captions as test names.
struct TemplateWords {
  const char* name;
  const char* caption;
  const char* description;
};

// The tooltip, then what the template sets; a tooltip ending in its own
// stop gets no second one.
const TemplateWords kTemplateWords[] = {
    {"Phone", "電話", "プルルルル。波形 Square、音量の変化 続く、ピッチ変化 周波数SQUARE変動、波形変動 オフ、大変化 オフ"},
    {"Rubber", "ゴム", "ゴムを引っ張って・・・・、ボーン。波形 Square、音量の変化 フェードアウト、ピッチ変化 周波数SQUARE変動、"
                       "波形変動 オン、大変化 オフ"},
    {"BreathNoise", "ﾌﾞﾚｽ ﾉｲｽﾞ", "ﾉｲｽﾞだよ。多分。波形 TRIANGLE WAVE、音量の変化 フェード イン/アウト、ピッチ変化 ノイズ、波形変動 オフ、"
                                    "大変化 オフ"},
    {"Harp", "ハープ", "なめらか？急（ＡＭ変調）？波形 TRIANGLE WAVE、音量の変化 Cos、ピッチ変化 周波数固定、波形変動 オフ、大変化 オフ"},
};

void PrintTo(const TemplateWords& c, std::ostream* out) { *out << c.caption; }

class TemplateDescription : public WindowFixture, public ::testing::WithParamInterface<TemplateWords> {};

TEST_P(TemplateDescription, SaysItsSoundWordAndWhatItSets) {
  const render::SoundTemplate* tmpl = render::FindSoundTemplate(GetParam().caption);
  // Must stop the test here, since the pointer is dereferenced on the next line; a caption that is
  // no longer in the catalogue ends up in this check.
  ASSERT_NE(tmpl, nullptr);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(form->TemplateButton(*tmpl));
  EXPECT_EQ(spoken->text(QAccessible::Description), QString::fromUtf8(GetParam().description));
}

INSTANTIATE_TEST_SUITE_P(Examples, TemplateDescription, ::testing::ValuesIn(kTemplateWords),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScreenReader, TemplateButtonsAreNamedByCaptionAndSayWhatTheySet) {
  // Covers the whole catalogue by its structure, tooltip first and settings last, where the table
  // above spells out full sentences for a few templates. Messages carry tmpl.button because one
  // test runs through them all.
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(form->TemplateButton(tmpl));
    ASSERT_NE(spoken, nullptr) << tmpl.button;
    EXPECT_EQ(spoken->role(), QAccessible::Button) << tmpl.button;
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), tmpl.caption);
    const QString description = spoken->text(QAccessible::Description);
    EXPECT_TRUE(description.startsWith(ToQString(tmpl.tooltip))) << tmpl.button;
    EXPECT_TRUE(description.endsWith(TemplateSettingsWords(tmpl))) << tmpl.button;
    // Pressing it sets what it says.
    form->TemplateButton(tmpl)->click();
    // The description was read before the click, so it is compared with what the click then set.
    // The closing "、" makes the entire entry match, not just its beginning. One form serves the
    // whole loop, so a setting that a template failed to make would show up as a leftover from the
    // one before.
    EXPECT_TRUE(description.contains("波形 " + form->Combo1->currentText() + "、")) << tmpl.button;
    EXPECT_TRUE(description.contains("音量の変化 " + form->Combo2->currentText() + "、")) << tmpl.button;
    EXPECT_TRUE(description.contains("ピッチ変化 " + form->Combo3->currentText() + "、")) << tmpl.button;
    EXPECT_TRUE(description.contains(QString("波形変動 ") + (form->Check1->isChecked() ? "オン" : "オフ"))) << tmpl.button;
    EXPECT_TRUE(description.contains(QString("大変化 ") + (form->Check2->isChecked() ? "オン" : "オフ"))) << tmpl.button;
  }
}

// What readers are told of the words of the lists and the pitch slider.
class Announcements : public WindowFixture {
 protected:
  // A fatal failure in here keeps the test body from running. The base SetUp comes first because
  // the form is used straight after it.
  void SetUp() override {
    WindowFixture::SetUp();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (QWidget* control :
         std::initializer_list<QWidget*>{form->Combo1, form->Combo2, form->Combo3, form->HScroll1, form->HScroll2}) {
      // The cast proves that the control got the interface that can speak its text; a plain Qt
      // interface would give null here and has no SetAnnouncer.
      auto* spoken = dynamic_cast<SpokenTextAccessible*>(QAccessible::queryAccessibleInterface(control));
      ASSERT_NE(spoken, nullptr) << control->objectName().toStdString();
      // Notes the events in order as "control:text", for example "Combo1:Saw". The ASSERT guards
      // the static_cast and leaves only this lambda: an event of another type is reported and not
      // noted, and the test goes on.
      spoken->SetAnnouncer([this](QAccessibleEvent& event) {
        ASSERT_EQ(event.type(), QAccessible::TextInserted);
        const auto& inserted = static_cast<QAccessibleTextInsertEvent&>(event);
        EXPECT_EQ(inserted.changePosition(), 0);
        inserted_ << event.object()->objectName() + ":" + inserted.textInserted();
      });
    }
  }
  QStringList Inserted() const { return inserted_; }

 private:
  QStringList inserted_;
};

TEST_F(Announcements, AFocusedListSaysEachNewEntry) {
  form->Combo1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form->Combo1, Qt::Key_Down);
  QTest::keyClick(form->Combo1, Qt::Key_Down);
  QTest::keyClick(form->Combo1, Qt::Key_Up);
  // The list starts at Square, so Down, Down, Up gives Saw, Sine, Saw. Coming back to Saw is said
  // again, and receiving the focus adds no entry of its own.
  EXPECT_EQ(Inserted(), (QStringList{"Combo1:Saw", "Combo1:Sine", "Combo1:Saw"}));
  EXPECT_EQ(SpokenText(QAccessible::queryAccessibleInterface(form->Combo1)), "Saw");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Combo1)->text(QAccessible::Name), "波形");
}

TEST_F(Announcements, TheFocusedPitchSliderSaysItsValueWithItsUnit) {
  form->HScroll1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form->HScroll1, Qt::Key_Right);
  QTest::keyClick(form->HScroll1, Qt::Key_End);
  // Right adds one step of 7 to the starting 70, and End jumps to the maximum of 210.
  EXPECT_EQ(Inserted(), (QStringList{"HScroll1:ピッチ 77Hz", "HScroll1:ピッチ 210Hz"}));
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(form->HScroll1);
  EXPECT_EQ(spoken->text(QAccessible::Name), "ピッチ") << "the name stays once Label1 shows a value";
  EXPECT_EQ(spoken->text(QAccessible::Description), "210Hz");
}

TEST_F(Announcements, ChangesMadeByATemplateStayQuiet) {
  // The focus is on the button; a reader would take the lists' new entries
  // for something said about it.
  QPushButton* phone = form->TemplateButton(*render::FindSoundTemplate("電話"));
  // click() does not move the focus by itself, so the button is given it here, as it would have
  // under a real user's key press.
  phone->setFocus(Qt::TabFocusReason);
  phone->click();
  form->HScroll1->setValue(100);
  EXPECT_EQ(Inserted(), QStringList{});
  // Still current when the focus arrives.
  EXPECT_EQ(SpokenText(QAccessible::queryAccessibleInterface(form->Combo3)), "周波数SQUARE変動");
  EXPECT_EQ(SpokenText(QAccessible::queryAccessibleInterface(form->HScroll1)), "ピッチ 100Hz");
}

TEST_F(ScreenReader, ThePitchSliderCanBeSetByAReaderAndShowsTheValueInLabelOne) {
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(form->HScroll1);
  ASSERT_NE(slider->valueInterface(), nullptr);
  EXPECT_EQ(slider->valueInterface()->minimumValue().toInt(), 70);
  EXPECT_EQ(slider->valueInterface()->maximumValue().toInt(), 210);
  EXPECT_EQ(slider->valueInterface()->minimumStepSize().toInt(), 7);
  slider->valueInterface()->setCurrentValue(77);  // as a reader's user would set it
  EXPECT_EQ(form->HScroll1->value(), 77);
  EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 77);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Label1)->text(QAccessible::Name), "77Hz");
  // One change of value must start one sound, even though it came through the accessibility
  // interface and not from a key or the mouse.
  EXPECT_EQ(device.plays, 1);
}

TEST_F(Announcements, TheFocusedVcfSliderSaysWhatItIsWithEachStep) {
  form->HScroll2->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form->HScroll2, Qt::Key_Right);
  QTest::keyClick(form->HScroll2, Qt::Key_PageDown);
  // From the starting 50, Right adds a step of 1, and Page Down moves a page of 50 towards the
  // higher end, to 101.
  EXPECT_EQ(Inserted(), (QStringList{"HScroll2:VCFレベル 51", "HScroll2:VCFレベル 101"}));
}

// Its mark lies on its sunken border, in a colour unlike the drawing's and
// the border's, so that it shows beside every drawing, the flat line along
// the top edge included; the image itself stays as it is.
TEST_F(ScreenReader, ThePreviewIsATabStopMarkedOnItsBorder) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Image() is the drawing the box keeps, while grab() renders the widget as it appears, border
  // included. Both are taken before the focus arrives, to have something to compare with.
  const QImage retained = form->Picture1->Image();
  const QImage unfocused = form->Picture1->grab().toImage();
  form->Picture1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(form->Picture1->hasFocus());
  const QImage focused = form->Picture1->grab().toImage();
  EXPECT_EQ(form->Picture1->Image(), retained) << "the mark is not drawn into the retained image";
  // contentsRect() leaves the frame out, so this comparison covers the drawing area and the loop
  // below covers the border.
  const QRect inner = form->Picture1->contentsRect();
  EXPECT_EQ(focused.copy(inner), unfocused.copy(inner)) << "the drawing shows as it is";
  const QColor mark = form->Picture1->palette().color(QPalette::Highlight);
  int marked = 0;
  for (int x = 0; x < focused.width(); ++x) {
    // The two outermost rows at the top and at the bottom: 0, 1, 98 and 99 for a height of 100.
    // Only pixels that the focus changed are held to the mark's colour, so gaps between dots are
    // allowed.
    for (int y : {0, 1, focused.height() - 2, focused.height() - 1}) {
      if (focused.pixelColor(x, y) != unfocused.pixelColor(x, y)) {
        EXPECT_EQ(focused.pixelColor(x, y), mark) << x << "," << y;
        ++marked;
      }
    }
  }
  // A single row can add at most one width to the count, so more than that proves the mark lies on
  // several rows. At 100 pixels wide, at least 101 of the 400 scanned must have changed.
  EXPECT_GT(marked, focused.width()) << "dots along the top and bottom of the border";
  EXPECT_NE(mark, QColor(kPreviewForeground));
  EXPECT_NE(mark, QColor(kPreviewBackground));
}

// `act` brings a new form to the state under test, `shownShape` is the drawing that should then be
// in the box, and `description` is the words for it.
struct PreviewCase {
  const char* name;
  std::function<void(Form1&)> act;
  PreviewShape shownShape;  // empty: the VCF plot at 200
  const char* description;
};

// The shapes are fetched while the table is built, before any test runs; only `act` touches a
// form. BigChangeOff changes Combo2 between two clicks on Check2, so the second click has to bring
// the switch's own picture back over the envelope's.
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
       // The expected picture is that of entry 0, which is also where Combo3 starts. QComboBox
       // signals only real changes of index, so moving to 1 first makes the template's return to 0
       // count as one.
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
  // An empty shape stands for the VCF plot with the fixed values 200 and 500, so it fits just the
  // row that moves HScroll2 to 200. The image is checked before the words, which separates a wrong
  // row from a wrong description.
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
