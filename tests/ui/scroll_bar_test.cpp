// Scroll and Change of a slider: one user action, the events it must give.
// Keys also step it the way its arrows point. Its classic look: a square
// thumb whatever the large change, set off from the track, and a focus mark.
#include <QKeyEvent>
#include <QTest>
#include <functional>

#include "scroll_driver.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

struct Counts {
  int scrolls = 0;
  int changes = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

void PrintTo(const Counts& counts, std::ostream* out) {
  *out << counts.scrolls << " Scroll, " << counts.changes << " Change";
}

struct ActionCase {
  const char* name;
  int startValue;
  std::function<void(QScrollBar*)> act;
  Counts expected;
  int endValue;
};

const ActionCase kActions[] = {
    {"RightArrowClick", 70, ClickRightArrow, {0, 1}, 77},
    {"LeftArrowClick", 140, ClickLeftArrow, {0, 1}, 133},
    {"ArrowClickAtTheEnd", 210, ClickRightArrow, {0, 0}, 210},
    {"TrackClick", 70, ClickTrackRight, {0, 1}, 120},
    {"KeyRight", 70, [](QScrollBar* bar) { QTest::keyClick(bar, Qt::Key_Right); }, {0, 1}, 77},
    {"KeyLeft", 140, [](QScrollBar* bar) { QTest::keyClick(bar, Qt::Key_Left); }, {0, 1}, 133},
    {"KeyPageDown", 70, [](QScrollBar* bar) { QTest::keyClick(bar, Qt::Key_PageDown); }, {0, 1}, 120},
    {"Assignment", 70, [](QScrollBar* bar) { bar->setValue(100); }, {0, 1}, 100},
    {"AssignmentOfTheSameValue", 70, [](QScrollBar* bar) { bar->setValue(70); }, {0, 0}, 70},
    {"DragOverThreeValues", 70, [](QScrollBar* bar) { DragThumb(bar, 3, 20); }, {3, 1}, -1},
    {"PressAndReleaseTheThumb", 70, [](QScrollBar* bar) { DragThumb(bar, 0, 0); }, {0, 0}, 70},
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ScrollBarTest, GivesTheEventsOfOneUserAction) {
  const ActionCase& c = GetParam();
  ScrollBar bar;
  bar.setGeometry(0, 0, 297, 17);  // HScroll1's size
  bar.setRange(70, 210);
  bar.setSingleStep(7);
  bar.setPageStep(50);
  bar.setValue(c.startValue);
  Counts counts;
  std::vector<int> scrolledValues;
  QObject::connect(&bar, &ScrollBar::Scroll, [&] {
    ++counts.scrolls;
    scrolledValues.push_back(bar.value());
  });
  QObject::connect(&bar, &ScrollBar::Change, [&] { ++counts.changes; });
  bar.show();

  c.act(&bar);

  EXPECT_EQ(counts, c.expected);
  if (c.endValue >= 0) {
    EXPECT_EQ(bar.value(), c.endValue);
  }
  for (std::size_t k = 1; k < scrolledValues.size(); ++k) {
    EXPECT_GT(scrolledValues[k], scrolledValues[k - 1]) << "each Scroll reports a new value";
  }
  EXPECT_FALSE(bar.isSliderDown());
}

INSTANTIATE_TEST_SUITE_P(UserActions, ScrollBarTest, ::testing::ValuesIn(kActions),
                         [](const auto& row) { return std::string(row.param.name); });

struct ThumbCase {
  const char* name;
  int width;  // the bar is 17 pixels high, like both sliders
  int minimum, maximum, largeChange, value;
  int thumbLeft;
};

// Arrow buttons 17 wide at both ends; the thumb travels the track between
// them less its own 17 pixels.
const ThumbCase kThumbs[] = {
    {"PitchAtItsMinimum", 297, 70, 210, 50, 70, 17},
    {"PitchHalfWay", 297, 70, 210, 50, 140, 17 + 123},
    {"PitchAtItsMaximum", 297, 70, 210, 50, 210, 297 - 17 - 17},
    {"VcfAtItsStart", 257, 1, 500, 50, 50, 17 + 20},  // 49 of 499 steps of 206 pixels
    {"VcfAtItsMaximum", 257, 1, 500, 50, 500, 257 - 17 - 17},
    {"LargeChangeAsLongAsTheRange", 297, 70, 210, 140, 140, 17 + 123},
};

void PrintTo(const ThumbCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarThumb : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ScrollBarThumb, IsASquareTheHeightOfTheBar) {
  const ThumbCase& c = GetParam();
  ScrollBar bar;
  bar.setGeometry(0, 0, c.width, 17);
  bar.setRange(c.minimum, c.maximum);
  bar.setPageStep(c.largeChange);
  bar.setValue(c.value);
  const QRect thumb = SubControlRect(&bar, QStyle::SC_ScrollBarSlider);
  EXPECT_EQ(thumb, QRect(c.thumbLeft, 0, 17, 17));
  EXPECT_EQ(SubControlRect(&bar, QStyle::SC_ScrollBarSubPage).right() + 1, thumb.left());
  EXPECT_EQ(SubControlRect(&bar, QStyle::SC_ScrollBarAddPage).left(), thumb.right() + 1);
  EXPECT_EQ(SubControlRect(&bar, QStyle::SC_ScrollBarSubLine), QRect(0, 0, 17, 17));
  EXPECT_EQ(SubControlRect(&bar, QStyle::SC_ScrollBarAddLine), QRect(c.width - 17, 0, 17, 17));
}

INSTANTIATE_TEST_SUITE_P(Sliders, ScrollBarThumb, ::testing::ValuesIn(kThumbs),
                         [](const auto& row) { return std::string(row.param.name); });

struct EdgeCase {
  const char* name;
  int value;
  bool atTheRightEnd;  // the last pixel before the right arrow; else the first after the left one
  int expected;
};

// The track pages right up to the arrow buttons: a press on its outermost
// pixel is a page step, not an arrow step and not nothing.
const EdgeCase kEdges[] = {
    {"LastPixelBeforeTheRightArrow", 70, true, 120},
    {"FirstPixelAfterTheLeftArrow", 210, false, 160},
    {"LastPixelWithTheThumbHalfWay", 140, true, 190},
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarTrackEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ScrollBarTrackEdge, PagesOnItsOutermostPixel) {
  const EdgeCase& c = GetParam();
  ScrollBar bar;
  bar.setGeometry(0, 0, 297, 17);
  bar.setRange(70, 210);
  bar.setSingleStep(7);
  bar.setPageStep(50);
  bar.setValue(c.value);
  bar.show();
  const QRect page = SubControlRect(&bar, c.atTheRightEnd ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
  const QRect arrow = SubControlRect(&bar, c.atTheRightEnd ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine);
  if (c.atTheRightEnd) {
    EXPECT_EQ(page.right() + 1, arrow.left()) << "no gap and no overlap";
  } else {
    EXPECT_EQ(page.left(), arrow.right() + 1) << "no gap and no overlap";
  }
  const QPoint at(c.atTheRightEnd ? page.right() : page.left(), page.center().y());
  SendMouse(&bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(&bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(bar.value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Track, ScrollBarTrackEdge, ::testing::ValuesIn(kEdges),
                         [](const auto& row) { return std::string(row.param.name); });

// The pitch slider half way, shown in a window of its own.
class ScrollBarLook : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.setGeometry(0, 0, 297, 17);
    bar.setRange(70, 210);
    bar.setSingleStep(7);
    bar.setPageStep(50);
    bar.setValue(140);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.clearFocus();  // a window shown alone gives its only control the focus
  }
  double MeanGrey(const QImage& image, const QRect& area) const {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    }
    return sum / (area.width() * area.height());
  }
  ScrollBar bar;
};

TEST_F(ScrollBarLook, ThumbStandsOutFromTheTrack) {
  const QImage image = bar.grab().toImage();
  const QRect thumb = SubControlRect(&bar, QStyle::SC_ScrollBarSlider);
  const QRect track = SubControlRect(&bar, QStyle::SC_ScrollBarAddPage).adjusted(0, 1, 0, -1);
  const double trackGrey = MeanGrey(image, track);
  EXPECT_GE(MeanGrey(image, thumb.adjusted(2, 2, -2, -2)) - trackGrey, 24) << "the thumb's face is lighter";
  // Its shaded right and bottom edges are darker than any pixel of the track.
  int darkestTrack = 255;
  for (int x = track.left(); x <= track.right(); ++x) darkestTrack = std::min(darkestTrack, qGray(image.pixel(x, 8)));
  for (int y = 0; y < 17; ++y) EXPECT_LT(qGray(image.pixel(thumb.right(), y)), darkestTrack) << "row " << y;
  for (int x = thumb.left(); x <= thumb.right(); ++x) EXPECT_LT(qGray(image.pixel(x, 16)), darkestTrack) << x;
}

TEST_F(ScrollBarLook, KeyboardFocusMarksTheThumbAndTheTrack) {
  const QImage withoutFocus = bar.grab().toImage();
  bar.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
  bar.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(bar.hasFocus());
  const QImage withFocus = bar.grab().toImage();

  const QRect thumb = SubControlRect(&bar, QStyle::SC_ScrollBarSlider);
  const QRect face = thumb.adjusted(3, 3, -3, -3);
  EXPECT_LT(MeanGrey(withFocus, face), MeanGrey(withoutFocus, face) - 20) << "dots on the thumb";
  const QColor highlight = bar.palette().color(QPalette::Highlight);
  EXPECT_EQ(withFocus.pixelColor(40, 0), highlight);
  EXPECT_EQ(withFocus.pixelColor(250, 16), highlight);
  EXPECT_NE(withoutFocus.pixelColor(40, 0), highlight);
  // The arrows look the same either way.
  const QRect arrow = SubControlRect(&bar, QStyle::SC_ScrollBarAddLine);
  EXPECT_EQ(withFocus.copy(arrow), withoutFocus.copy(arrow));

  bar.clearFocus();
  EXPECT_EQ(bar.grab().toImage(), withoutFocus);
}

}  // namespace
}  // namespace kivora::ui::testing
