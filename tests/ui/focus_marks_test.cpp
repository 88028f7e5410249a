// Keys and focus as a classic form has them: the focus starts on Play and is
// marked on every Tab stop, by a dotted rectangle inside a push button or a
// list's text area or around a check box's text, in whole device pixels at
// every scale, the rest of the control unchanged; long captions clear of the
// ring; a template's tooltip on keyboard focus; Return and Enter press the
// focused button; lists drop below their box.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolTip>

#include "render/catalog.h"
#include "ui/about_dialog.h"
#include "ui/classic_style.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

using FocusMarks = WindowFixture;
using ReturnKey = WindowFixture;
using Lists = WindowFixture;

// The image tests compare exact ARGB values, so paper and ink are both fully opaque. Any
// antialiased edge would give a third value and show up as a failure.
constexpr QRgb kPaper = 0xffffffff;
constexpr QRgb kInk = 0xff000000;

// One row per device pixel ratio. The dot is the ratio rounded down to whole pixels: 1 gives 1,
// 1.5 gives 1, 2 gives 2.
struct ScaleCase {
  const char* name;
  double scale;
  int dot;  // device pixels per dot
};

const ScaleCase kScales[] = {{"Once", 1, 1}, {"OneAndAHalf", 1.5, 1}, {"Twice", 2, 2}};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase. Failures then print the name instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class DottedRect : public ::testing::TestWithParam<ScaleCase> {};

// A 73 x 22 ring, Play's, drawn at an offset that falls between device
// pixels at 1.5.
TEST_P(DottedRect, LandsOnWholeDevicePixelsAndAlternates) {
  const ScaleCase& c = GetParam();
  // Covers logical x 3 to 75 and y 3 to 24, so the exclusive edges used below are 76 and 25.
  const QRect logical(3, 3, 73, 22);
  QImage image(static_cast<int>(std::ceil(80 * c.scale)), static_cast<int>(std::ceil(30 * c.scale)),
               QImage::Format_ARGB32);
  // Set before the painter opens, so that logical coordinates are scaled to device pixels. At 1.5
  // the left edge lands on 4.5, between two pixels.
  image.setDevicePixelRatio(c.scale);
  image.fill(kPaper);
  {
    QPainter painter(&image);
    DrawDottedRect(&painter, logical, QColor(kInk));
  }
  // Both edges are rounded first and the far one then steps back a pixel to become inclusive. At
  // 1.5, left is lround(4.5) = 5, right is lround(114) - 1 = 113 and bottom is lround(37.5) - 1 =
  // 37.
  const int left = static_cast<int>(std::lround(3 * c.scale));
  const int right = static_cast<int>(std::lround(76 * c.scale)) - 1;
  const int top = left;
  const int bottom = static_cast<int>(std::lround(25 * c.scale)) - 1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      ASSERT_TRUE(pixel == kPaper || pixel == kInk) << "blended pixel at " << x << "," << y;
      // The border is a ring one dot thick. At scale 2 it spans columns 6 to 151, so its vertical
      // sides are columns 6, 7 and 150, 151.
      const bool onBorder = x >= left && x <= right && y >= top && y <= bottom &&
                            (x < left + c.dot || x > right - c.dot || y < top + c.dot || y > bottom - c.dot);
      // Paper on the border is legal, as the gaps between dots are paper. Ink anywhere else is an
      // error.
      if (!onBorder) {
        ASSERT_EQ(pixel, kPaper) << "ink off the border at " << x << "," << y;
      }
    }
  }
  // Along the top edge: `dot` pixels of ink, then as many of paper.
  for (int x = left; x + c.dot <= right; ++x) {
    // Counts whole dots from the left edge. At scale 2 columns 6 and 7 are ink, 8 and 9 paper, 10
    // and 11 ink again.
    const bool ink = ((x - left) / c.dot) % 2 == 0;
    EXPECT_EQ(image.pixel(x, top) == kInk, ink) << "column " << x;
  }
  EXPECT_EQ(image.pixel(left, top), kInk);
  // At scale 1 this corner is 21 pixels below the top one. An odd distance would make it paper if
  // the alternation simply ran down the left side, yet it must be ink.
  EXPECT_EQ(image.pixel(left, bottom), kInk);
}

INSTANTIATE_TEST_SUITE_P(Scales, DottedRect, ::testing::ValuesIn(kScales),
                         [](const auto& row) { return std::string(row.param.name); });

// Pixels where the two images differ.
QRect Changed(const QImage& a, const QImage& b) {
  // Starts as a null rectangle and grows to the bounding box of the differences, so equal images
  // return an invalid rectangle. Both images must have the same size, because b is read within the
  // bounds of a.
  QRect changed;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

TEST_F(FocusMarks, StartOnPlayAsADottedRectangleInsideTheButton) {
  // Qt reports a focus widget only while a window of the application is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->cmdPlay);
  const QImage focused = form->cmdPlay->grab().toImage();
  // Moving the focus is the one change between the two grabs, so whatever differs is the mark.
  form->Check1->setFocus();
  const QImage unfocused = form->cmdPlay->grab().toImage();
  // Play is 79 x 28 pixels, so three pixels off each side leave the 73 x 22 ring of the test
  // above. A bounding box says nothing about the dots, which the loop below checks.
  EXPECT_EQ(Changed(focused, unfocused), form->cmdPlay->rect().adjusted(3, 3, -3, -3));
  // Every other pixel of the ring is ink.
  const QColor ink = form->cmdPlay->palette().color(QPalette::ButtonText);
  for (int x = 3; x < form->cmdPlay->width() - 3; ++x) {
    EXPECT_EQ(focused.pixelColor(x, 3) == ink, (x - 3) % 2 == 0) << x;
  }
}

TEST_F(FocusMarks, OnACheckBoxSurroundTheCaptionOnly) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Taken while Play still holds the focus, so this grab shows the box unmarked.
  const QImage unfocused = form->Check2->grab().toImage();
  form->Check2->setFocus(Qt::TabFocusReason);
  const QRect changed = Changed(form->Check2->grab().toImage(), unfocused);
  const int captionWidth = QFontMetrics(form->Check2->font()).horizontalAdvance(form->Check2->text());
  ASSERT_TRUE(changed.isValid());
  // The upper limit rules out a ring around the whole control, which is 121 pixels wide.
  EXPECT_GE(changed.width(), captionWidth);
  EXPECT_LE(changed.width(), captionWidth + 6);
  const int indicator = form->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, form->Check2);
  EXPECT_GT(changed.left(), indicator) << "the box itself stays as it is";
}

TEST_F(FocusMarks, LeaveTheButtonsFrameAsItIs) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Command21->setFocus(Qt::TabFocusReason);
  const QImage focused = form->Command21->grab().toImage();
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  const QImage unfocused = form->Command21->grab().toImage();
  // QRect::contains is false for a null rectangle, so a button showing no mark at all fails here
  // too.
  EXPECT_TRUE(form->Command21->rect().adjusted(3, 3, -3, -3).contains(Changed(focused, unfocused)));
}

// The classic marks are focus marks only: without the focus every control
// but the two sliders (whose look is the style's own) is drawn as Fusion
// draws it, pixel for pixel.
TEST_F(FocusMarks, AreAllThatDiffersFromFusionOutsideTheSliders) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  const QImage classic = form->grab().toImage();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QImage fusion = form->grab().toImage();
  // Put back before the next assertion, which would leave the test on failure and let later tests
  // run with plain Fusion.
  InstallClassicStyle();
  ASSERT_EQ(classic.size(), fusion.size());
  QRegion sliders;
  for (QWidget* bar : std::initializer_list<QWidget*>{form->HScroll1, form->HScroll2}) {
    // HScroll2 sits two frames deep, so its position is mapped into the form's coordinates: (112,
    // 160) by the design table.
    sliders += QRect(bar->mapTo(form.get(), QPoint(0, 0)), bar->size());
  }
  int differing = 0;
  for (int y = 0; y < classic.height(); ++y) {
    for (int x = 0; x < classic.width(); ++x) {
      if (!sliders.contains(QPoint(x, y)) && classic.pixel(x, y) != fusion.pixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// The window's Tab stops, in their order.
const char* const kTabStops[] = {
    "cmdPlay",   "Combo1",    "HScroll1",  "Combo2",    "Combo3",    "Check1",    "Check2",    "Check3",
    "Check4",    "HScroll2",  "Check5",    "Command1",  "Command2",  "Command3",  "Command4",  "Command5",
    "Command6",  "Command7",  "Command8",  "Command10", "Command14", "Command15", "Command16", "Command17",
    "Command18", "Command19", "Picture1",  "Command21", "Command20", "Command22", "Command23", "Command24",
    "Command9",
};

// The control as the screen shows it at `scale`.
QImage Rendered(QWidget* widget, double scale) {
  QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  widget->render(&image);
  return image;
}

struct TabStopCase {
  const char* control;
  ScaleCase scale;
};

void PrintTo(const TabStopCase& c, std::ostream* out) { *out << c.control << "At" << c.scale.name; }

std::vector<TabStopCase> AllTabStopsAtEveryScale() {
  std::vector<TabStopCase> cases;
  for (const char* control : kTabStops) {
    for (const ScaleCase& scale : kScales) cases.push_back({control, scale});
  }
  return cases;
}

class EveryTabStop : public WindowFixture, public ::testing::WithParamInterface<TabStopCase> {};

// With the focus every Tab stop looks otherwise than without it; a list's
// mark is the dotted rectangle inside its text area, in whole device
// pixels of the text colour.
TEST_P(EveryTabStop, ShowsAFocusMark) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  auto* control = form->findChild<QWidget*>(GetParam().control);
  ASSERT_NE(control, nullptr);
  const double scale = GetParam().scale.scale;
  QWidget* elsewhere = control == form->cmdPlay ? static_cast<QWidget*>(form->Check1) : form->cmdPlay;
  elsewhere->setFocus(Qt::TabFocusReason);
  const QImage unfocused = Rendered(control, scale);
  control->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(control->hasFocus());
  const QImage focused = Rendered(control, scale);
  const QRect changed = Changed(focused, unfocused);
  ASSERT_TRUE(changed.isValid()) << "no mark at all";
  if (auto* list = qobject_cast<QComboBox*>(control)) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = false;
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const auto onDevice = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    const QRect fieldOnDevice(QPoint(onDevice(field.left()), onDevice(field.top())),
                              QPoint(onDevice(field.right() + 1) - 1, onDevice(field.bottom() + 1) - 1));
    EXPECT_TRUE(fieldOnDevice.contains(changed)) << "inside the text area";
    const QColor ink = list->palette().color(QPalette::ButtonText);
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
      for (int x = changed.left(); x <= changed.right(); ++x) {
        if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
          ASSERT_EQ(focused.pixelColor(x, y), ink) << x << "," << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Form1, EveryTabStop, ::testing::ValuesIn(AllTabStopsAtEveryScale()),
                         [](const auto& row) { return std::string(row.param.control) + "At" + row.param.scale.name; });

class LongCaption : public WindowFixture, public ::testing::WithParamInterface<const char*> {};

// Where the caption would meet the focus ring it is narrowed inside it, and
// only while the button has the focus.
TEST_P(LongCaption, StaysClearOfTheFocusRing) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QPushButton* button = form->TemplateButton(*render::FindSoundTemplate(GetParam()));
  ASSERT_NE(button, nullptr);
  button->setFocus(Qt::TabFocusReason);
  const QImage captioned = Rendered(button, 1);
  const QString caption = button->text();
  button->setText(QString());
  const QImage bare = Rendered(button, 1);
  button->setText(caption);
  // Just inside the ring, on either side, nothing of the caption.
  const QRect ring = button->rect().adjusted(3, 3, -3, -3);
  for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
    for (int x : {ring.left() + 1, ring.right() - 1}) {
      EXPECT_EQ(captioned.pixel(x, y), bare.pixel(x, y)) << x << "," << y;
    }
  }
  form->cmdPlay->setFocus(Qt::TabFocusReason);
  EXPECT_NE(Rendered(button, 1), captioned) << "without the focus the caption is as wide as ever";
}

INSTANTIATE_TEST_SUITE_P(Templates, LongCaption, ::testing::Values("ﾌﾞﾗｽ ｾｸｼｮﾝ", "Sweep Pad", "fret noise"),
                         [](const auto& row) { return std::to_string(row.index); });

TEST_F(FocusMarks, ATemplatesTooltipShowsWhenTheKeyboardBringsTheFocus) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QPushButton* phone = form->TemplateButton(*render::FindSoundTemplate("電話"));
  form->findChild<QWidget*>("Command2")->setFocus(Qt::TabFocusReason);
  // The window system sends the key's release to where the focus went.
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), phone);
  QTest::keyRelease(phone, Qt::Key_Tab);
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), "プルルルル");
  QTest::keyClick(phone, Qt::Key_Tab);
  EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == "プルルルル");
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int plays;
};

const KeyCase kKeys[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, 1},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 1},
    {"Space", Qt::Key_Space, Qt::NoModifier, 1},
    {"AltReturn", Qt::Key_Return, Qt::AltModifier, 0},
    {"Letter", Qt::Key_A, Qt::NoModifier, 0},
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// WindowFixture already brings in ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would add that base a second time.
class KeysOnPlay : public WindowFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeysOnPlay, PressItLikeAClick) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), form->cmdPlay);
  QTest::keyClick(form->cmdPlay, GetParam().key, GetParam().modifiers);
  EXPECT_EQ(device.plays, GetParam().plays);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysOnPlay, ::testing::ValuesIn(kKeys),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReturnKey, PressesATemplateButtonAndNothingWhenDisabled) {
  QPushButton* phone = form->findChild<QPushButton*>("Command3");  // 電話
  ASSERT_NE(phone, nullptr);
  phone->setFocus();
  QTest::keyClick(phone, Qt::Key_Return);
  EXPECT_EQ(form->Combo3->currentIndex(), 1) << "電話 sets the square pitch change";
  form->cmdPlay->setEnabled(false);
  QTest::keyClick(form->cmdPlay, Qt::Key_Return);
  // The count runs from the start of the test, so this also shows that the template button did not
  // play anything.
  EXPECT_EQ(device.plays, 0);
}

TEST_F(ReturnKey, PressesTheAboutBoxsFocusedButtonNotItsDefault) {
  AboutDialog about(form.get(), {registry, files, launcher}, messages);
  about.show();
  about.cmdSysInfo->setFocus();
  QTest::keyClick(about.cmdSysInfo, Qt::Key_Return);
  ASSERT_EQ(messages.shown.size(), 1u) << "no system information tool: its message";
  // Had Return gone to the default button instead, the dialog would have closed, as it does for OK
  // below.
  EXPECT_TRUE(about.isVisible());
  about.cmdOK->setFocus();
  QTest::keyClick(about.cmdOK, Qt::Key_Return);
  EXPECT_FALSE(about.isVisible());
}

TEST_F(Lists, DropBelowTheirBox) {
  for (QComboBox* list : {form->Combo1, form->Combo2, form->Combo3}) {
    list->setCurrentIndex(list->count() - 1);  // Fusion would open this one upwards, centred on the entry
    list->showPopup();
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The popup may overlap the bottom edge of its box by one pixel, but may not start higher.
    EXPECT_GE(popup->geometry().top(), list->mapToGlobal(QPoint(0, list->height())).y() - 1)
        << list->objectName().toStdString();
    EXPECT_EQ(popup->geometry().left(), list->mapToGlobal(QPoint(0, 0)).x());
    list->hidePopup();
  }
}

}  // namespace
}  // namespace kivora::ui::testing
