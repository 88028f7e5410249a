// Every control of the main window where the window's tables put it, with
// its caption; geometry in pixels (twips / 15) inside its container.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "render/catalog.h"
#include "ui/picture_box.h"
#include "ui/save_button.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

// Offsets are relative to the parent, not to the window. An empty caption demands an empty text,
// whereas nullptr skips the caption check. Every measure in the table is a multiple of 15, so the
// conversion to pixels loses nothing.
struct ExpectedControl {
  const char* name;
  const char* parent;
  const char* caption;  // nullptr: not a captioned control
  int left, top, width, height;  // twips
};

// Straight from the window's design, twips as designed.
constexpr ExpectedControl kControls[] = {
    {"cmdPlay", "Form1", "Play", 240, 120, 1185, 420},
    {"Combo1", "Form1", nullptr, 1560, 120, 3255, 300},
    {"HScroll1", "Form1", nullptr, 240, 600, 4455, 255},
    {"Label1", "Form1", "", 4680, 600, 975, 255},
    {"Frame1", "Form1", "エフェクター", 120, 960, 5535, 4815},
    {"Frame5", "Form1", "設定プレビュー", 5760, 120, 3255, 2055},
    {"Frame7", "Form1", "その他", 5640, 2160, 3375, 1575},
    {"Frame6", "Form1", "", 5640, 3600, 3375, 2175},
    {"Command9", "Form1", "SAVE", 5760, 5880, 3255, 1455},
    {"Combo2", "Frame1", nullptr, 120, 240, 5295, 300},
    {"Combo3", "Frame1", nullptr, 120, 600, 5295, 300},
    {"Check1", "Frame1", "波形変動", 120, 960, 5295, 255},
    {"Check2", "Frame1", "大変化", 1560, 960, 1815, 255},
    {"Check3", "Frame1", "b.po", 3360, 960, 2055, 255},
    {"Frame4", "Frame1", "音質", 0, 1200, 5535, 1215},
    {"Frame2", "Frame1", "テンプレート", 120, 2640, 5415, 2175},
    {"Check4", "Frame4", "VCF", 120, 240, 1455, 255},
    {"HScroll2", "Frame4", nullptr, 1560, 240, 3855, 255},
    {"Check5", "Frame4", "Resonance", 120, 600, 5295, 255},
    {"Picture1", "Frame5", nullptr, 120, 240, 3015, 1695},
    {"Command21", "Frame7", "バージョン情報", 120, 240, 3135, 375},
    // The template buttons, 855 x 495 each.
    {"Command1", "Frame2", "三味線", 120, 240, 855, 495},
    {"Command2", "Frame2", "木琴", 1080, 240, 855, 495},
    {"Command3", "Frame2", "電話", 2040, 240, 855, 495},
    {"Command4", "Frame2", "シンバル", 3000, 240, 855, 495},
    {"Command5", "Frame2", "ゴム", 3960, 240, 855, 495},
    {"Command6", "Frame2", "バウンド", 120, 840, 855, 495},
    {"Command7", "Frame2", "ピアノ", 1080, 840, 855, 495},
    {"Command8", "Frame2", "破裂", 2040, 840, 855, 495},
    {"Command10", "Frame2", "ﾌﾞﾚｽ ﾉｲｽﾞ", 3000, 840, 855, 495},
    {"Command14", "Frame2", "ﾌﾞﾗｽ ｾｸｼｮﾝ", 3960, 840, 855, 495},
    {"Command15", "Frame2", "Sweep Pad", 120, 1440, 855, 495},
    {"Command16", "Frame2", "ハープ", 1080, 1440, 855, 495},
    {"Command17", "Frame2", "fret noise", 2040, 1440, 855, 495},
    {"Command18", "Frame2", "Goblins", 3000, 1440, 855, 495},
    {"Command19", "Frame2", "SF", 3960, 1440, 855, 495},
    {"Command20", "Frame6", "フルート", 120, 240, 855, 495},
    {"Command22", "Frame6", "鉄", 1080, 240, 855, 495},
    {"Command23", "Frame6", "Machine", 2040, 240, 855, 495},
    {"Command24", "Frame6", "ｻｳﾝﾄﾞﾄﾗｯｸ", 120, 840, 855, 495},
};

// QAbstractButton covers push buttons and check boxes alike. A widget of any other kind gives a
// null string, so a row for such a control must carry nullptr as its caption.
QString CaptionOf(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) return frame->title();
  return {};
}

void PrintTo(const ExpectedControl& c, std::ostream* out) { *out << c.name; }

// A class of its own rather than an alias, deriving from the shared fixture, so its tests are
// reported under this name.
class Form1Look : public WindowFixture {};

// Runs once per table row, and each run gets a fresh fixture with its own form.
class LayoutTest : public WindowFixture, public ::testing::WithParamInterface<ExpectedControl> {};

TEST_P(LayoutTest, SitsWhereDesignedWithItsCaption) {
  const ExpectedControl& expected = GetParam();
  // Searches the whole tree below the form by object name, so nested controls are found without
  // knowing their container.
  const auto* widget = form->findChild<QWidget*>(expected.name);
  ASSERT_NE(widget, nullptr);
  // Geometry is relative to the parent, so the numbers below mean something only once the
  // container is known to be the right one.
  EXPECT_EQ(widget->parentWidget()->objectName(), expected.parent);
  // For cmdPlay, 240, 120, 1185, 420 twips become a 79 x 28 rectangle at (16, 8).
  EXPECT_EQ(widget->geometry(), QRect(expected.left / 15, expected.top / 15, expected.width / 15,
                                      expected.height / 15));
  if (expected.caption) {
    EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(expected.caption));
  }
  // True only when the containers are shown as well, so a hidden frame fails for each control
  // inside it.
  EXPECT_TRUE(widget->isVisible());
}

// The control name becomes the test's suffix, so names must be unique and hold only characters
// valid in a test name.
INSTANTIATE_TEST_SUITE_P(Form1, LayoutTest, ::testing::ValuesIn(kControls),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Form1Look, WindowIsAFixedToolWindowWithTaskbarEntry) {
  EXPECT_EQ(form->windowTitle(), "Kivora");
  EXPECT_EQ(form->size(), QSize(607, 494));
  // Equal limits are what keep the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->windowType(), Qt::Window);  // a Qt::Tool would lose the taskbar entry
  // QIcon does not scale a pixmap up, so an icon without an image of at least this size would come
  // back smaller, and a missing icon would come back empty.
  EXPECT_EQ(form->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
}

TEST_F(Form1Look, HiddenControlsStayHidden) {
  for (const char* name : {"cmdStop", "cmdLoad", "lblTitle"}) {
    // They must exist even though they are not shown: the object is looked up first, then its
    // visibility is tested.
    const auto* widget = form->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_FALSE(widget->isVisible()) << name;
  }
  EXPECT_EQ(form->cmdStop->text(), "Stop");
  EXPECT_FALSE(form->cmdStop->isEnabled());
  EXPECT_EQ(form->cmdLoad->text(), "Set From");
  EXPECT_EQ(form->lblTitle->text(), "wav.wav");  // the dialog preparation wrote it
}

TEST_F(Form1Look, ListsHoldTheCatalogEntriesInOrder) {
  // An assertion inside a lambda leaves only the lambda. A list with the wrong count is reported,
  // its entries are skipped to stay within bounds, and the other lists are still checked.
  const auto check = [](const QComboBox* list, std::span<const std::string_view> entries) {
    ASSERT_EQ(list->count(), static_cast<int>(entries.size()));
    for (int k = 0; k < list->count(); ++k) {
      EXPECT_EQ(list->itemText(k).toStdString(), entries[static_cast<std::size_t>(k)]);
    }
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->currentIndex(), 0);
  };
  check(form->Combo1, render::kWaveformNames);
  check(form->Combo2, render::kEnvelopeNames);
  check(form->Combo3, render::kPitchModeNames);
  // The checks above compare with the catalog alone and would follow any change made to it. These
  // literals pin a count and two entries independently.
  EXPECT_EQ(form->Combo1->count(), 14);
  EXPECT_EQ(form->Combo2->itemText(4), "フェード イン/アウト");
  EXPECT_EQ(form->Combo3->itemText(1), "周波数SQUARE変動");
}

TEST_F(Form1Look, SlidersAndSwitchesStartAsDesigned) {
  // Small is the step of an arrow click and large the step of a click in the trough, which Qt
  // calls singleStep and pageStep.
  const auto check = [](const QScrollBar* bar, int minimum, int maximum, int small, int large, int value) {
    EXPECT_EQ(bar->minimum(), minimum);
    EXPECT_EQ(bar->maximum(), maximum);
    EXPECT_EQ(bar->singleStep(), small);
    EXPECT_EQ(bar->pageStep(), large);
    EXPECT_EQ(bar->value(), value);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  };
  // The first slider starts at its minimum, the second at 50 inside 1 to 500.
  check(form->HScroll1, 70, 210, 7, 50, 70);
  check(form->HScroll2, 1, 500, 1, 50, 50);
  for (const QCheckBox* box : {form->Check1, form->Check2, form->Check3, form->Check4, form->Check5}) {
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  }
  EXPECT_TRUE(form->Label1->text().isEmpty());
}

TEST_F(Form1Look, CheckTwoAndThreeLieOnTopOfCheckOne) {
  // Qt keeps sibling widgets in stacking order, the last on top. Check1 spans x 8 to 360 of the
  // frame, while Check2 starts at 104 and Check3 at 224 in the same row. Were Check1 above them,
  // it would cover them and take their clicks.
  const QObjectList& siblings = form->Frame1->children();
  EXPECT_GT(siblings.indexOf(form->Check2), siblings.indexOf(form->Check1));
  EXPECT_GT(siblings.indexOf(form->Check3), siblings.indexOf(form->Check1));
}

TEST_F(Form1Look, LabelOneHasASingleLineBorderInWindowColours) {
  EXPECT_EQ(form->Label1->frameShape(), QFrame::Box);
  EXPECT_EQ(form->Label1->lineWidth(), 1);
  EXPECT_TRUE(form->Label1->autoFillBackground());
  // The roles are compared rather than colours, so the test holds under any palette.
  EXPECT_EQ(form->Label1->backgroundRole(), QPalette::Base);
  EXPECT_EQ(form->Label1->foregroundRole(), QPalette::Text);
}

TEST_F(Form1Look, SaveAsksForItsGothicFontWhichResolvesToIpaPGothic) {
  const QFont font = form->Command9->font();
  // QFont keeps the family that was asked for, whether or not it is installed. QFontInfo below
  // names the font that was really matched, so this pair tests the substitution.
  EXPECT_EQ(font.family(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(font.pointSize(), 48);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_EQ(QFontInfo(font).family(), "IPAPGothic");
  EXPECT_NE(qobject_cast<SaveButton*>(form->Command9), nullptr) << "the button that draws its own caption";
  // The Latin spelling is a separate family name to Qt and needs a match of its own.
  QFont latinName("MS PGothic");
  EXPECT_EQ(QFontInfo(latinName).family(), "IPAPGothic");
}

TEST_F(Form1Look, PictureOneHasAnInnerAreaInsideItsSunkenBorder) {
  // The image must fill the area inside the border exactly. The control is 201 x 113 pixels and
  // the image 197 x 109, which leaves two pixels of border on each side.
  EXPECT_EQ(form->Picture1->contentsRect().size(), form->Picture1->Image().size());
  EXPECT_EQ(form->Picture1->Image().size(), QSize(197, 109));
  EXPECT_EQ(form->Picture1->frameShadow(), QFrame::Sunken);
}

TEST_F(Form1Look, TemplateButtonsComeFromTheCatalog) {
  // Fixes the total that the two frames must add up to: 15 buttons in Frame2 and 4 in Frame6.
  ASSERT_EQ(render::kSoundTemplates.size(), 19u);
  int inFrame2 = 0;
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) {
    // Ties each catalog entry to its widget, so a swapped pair shows up as a wrong name, caption
    // or tooltip.
    const QPushButton* button = form->TemplateButton(tmpl);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName().toStdString(), tmpl.button);
    EXPECT_EQ(button->text().toStdString(), tmpl.caption);
    EXPECT_EQ(button->toolTip().toStdString(), tmpl.tooltip);
    EXPECT_EQ(button->geometry().size(), QSize(57, 33));
    // The comparison adds 1 when it is true and 0 otherwise.
    inFrame2 += button->parentWidget() == form->Frame2;
  }
  EXPECT_EQ(inFrame2, 15);
  EXPECT_EQ(form->Frame6->findChildren<QPushButton*>().size(), 4);
  const QPushButton* machine = form->findChild<QPushButton*>("Command23");
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->text(), "Machine");
  EXPECT_EQ(machine->toolTip(), "ちゅいーん");
  // The same button as in the design table, worked out in pixels: 2040 / 15 = 136 and 240 / 15 =
  // 16.
  EXPECT_EQ(machine->geometry(), QRect(136, 16, 57, 33));
}

TEST_F(Form1Look, TemplateCaptionsFitTheirButtons) {
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) {
    const QPushButton* button = form->TemplateButton(tmpl);
    // A button is 57 pixels wide, so a caption may take up to 53. The width is measured in the
    // button's own font, so a font substitution that widens the text is caught as well.
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 4)
        << tmpl.button;
  }
}

}  // namespace
}  // namespace kivora::ui::testing
