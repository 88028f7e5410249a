// Whether the window program sees a display before Qt starts.
#include "app/display_check.h"
#include "ui_fakes.h"

namespace kivora::app {
namespace {

struct DisplayCase {
  const char* name;
  DisplayEnvironment environment;
  bool xAnswers;
  bool usable;
};

const DisplayCase kCases[] = {
    {"NothingSet", {"", "", ""}, false, false},
    {"PlatformChosenByHand", {"offscreen", "", ""}, false, true},
    {"Wayland", {"", "wayland-0", ""}, false, true},
    {"XServerAnswers", {"", "", ":0"}, true, true},
    {"XServerGone", {"", "", ":99"}, false, false},
};

bool answers = false;
bool FakeConnect(const std::string&) { return answers; }

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayProblemTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayProblemTest, SaysInOneLineWhatIsMissing) {
  answers = GetParam().xAnswers;
  const std::string problem = DisplayProblem(GetParam().environment, FakeConnect);
  EXPECT_EQ(problem.empty(), GetParam().usable) << problem;
  if (!problem.empty()) {
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    EXPECT_NE(problem.find("xvfb-run ./run"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayProblemTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CanConnectToX, FailsForADisplayNobodyServes) { EXPECT_FALSE(CanConnectToX(":4711")); }

}  // namespace
}  // namespace kivora::app
