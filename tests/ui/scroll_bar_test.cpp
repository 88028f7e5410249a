// Scroll and Change of a slider: one user action, the events it must give.
// Keys also step it the way its arrows point.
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

}  // namespace
}  // namespace kivora::ui::testing
