// Whether the window program sees a display before Qt starts, and the one
// line it prints when it does not.
#include <fstream>

#include "app/display_check.h"
#include "ui_fakes.h"

namespace kivora::app {
namespace {

// Gives DisplayProblem made-up environments and a fake X connection, and checks that it returns an
// empty string for a usable display or a single line with the problem and a command that helps.
// Each case is tried as started from a checkout and from an installation, which differ in the
// command suggested. The last two tests call CanConnectToX and StartedFromProgram directly.
struct DisplayCase {
  const char* name;
  DisplayEnvironment environment;
  bool xAnswers;
  const char* problem;  // a part of the line; nullptr: usable
};

// The three strings are the platform chosen by hand, the Wayland display and the X display. A
// chosen platform is enough without X, but a Wayland display alone is not.
const DisplayCase kCases[] = {
    {"NothingSet", {"", "", ""}, false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"PlatformChosenByHand", {"offscreen", "", ""}, false, nullptr},
    {"WaylandChosenByHand", {"wayland", "wayland-0", ""}, false, nullptr},
    {"WaylandWithoutX", {"", "wayland-9", ""}, false, "X11 program, and DISPLAY is not set (Wayland \"wayland-9\""},
    {"WaylandWithXwayland", {"", "wayland-0", ":0"}, true, nullptr},
    {"WaylandWithAnXThatIsGone", {"", "wayland-0", ":5"}, false, "cannot connect to the X display \":5\""},
    {"XServerAnswers", {"", "", ":0"}, true, nullptr},
    {"XServerGone", {"", "", ":99"}, false, "cannot connect to the X display \":99\""},
};

// FakeConnect receives only the display's name, so its answer comes from this variable, which must
// be set before DisplayProblem is called.
bool answers = false;
bool FakeConnect(const std::string&) { return answers; }

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayProblemTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayProblemTest, SaysInOneLineWhatIsMissingAndHowToStartTheWindow) {
  const DisplayCase& c = GetParam();
  answers = c.xAnswers;
  for (const auto& [from, command] : {std::pair(StartedFrom::Checkout, "; xvfb-run ./run starts it"),
                                      std::pair(StartedFrom::Installation, "; xvfb-run kivora starts it")}) {
    const std::string problem = DisplayProblem(c.environment, from, FakeConnect);
    // A usable display must give an empty string for both ways of starting, so the loop goes on to
    // the second.
    if (!c.problem) {
      EXPECT_EQ(problem, "");
      continue;
    }
    EXPECT_TRUE(problem.starts_with("kivora: ")) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_NE(problem.find(command), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayProblemTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CanConnectToX, FailsForADisplayNobodyServes) { EXPECT_FALSE(CanConnectToX(":4711")); }

TEST(StartedFrom, ABuildFolderMeansACheckoutAndAnythingElseAnInstallation) {
  const test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "build" / "bin");
  std::filesystem::create_directories(dir.path() / "usr" / "bin");
  std::ofstream(dir.path() / "build" / "CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=Release\n";
  std::ofstream(dir.path() / "usr" / "CMakeCache.txt") << "\n";  // not in bin: no build of ours
  // The CMake cache lies in the folder above bin. None of the program files exist, so the path and
  // the cache must be enough to decide.
  EXPECT_EQ(StartedFromProgram(dir.path() / "build" / "bin" / "kivora"), StartedFrom::Checkout);
  EXPECT_EQ(StartedFromProgram(dir.path() / "usr" / "lib" / "kivora" / "kivora"), StartedFrom::Installation);
  EXPECT_EQ(StartedFromProgram(dir.path() / "elsewhere" / "bin" / "kivora"), StartedFrom::Installation);
  // A bare name has no folder to look in and counts as an installation.
  EXPECT_EQ(StartedFromProgram("kivora"), StartedFrom::Installation);
}

}  // namespace
}  // namespace kivora::app
