// Before Qt starts: is there a display to show the window on? Qt's own
// answer to a missing display is an abort with a page about plugins; this
// gives one line instead, naming the command that starts the window on a
// virtual display.
#pragma once

#include <filesystem>
#include <string>

namespace kivora::app {

struct DisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string x11Display;      // DISPLAY
};

DisplayEnvironment ReadDisplayEnvironment();

// How the user got this program: from a build of a checkout (started by
// ./run) or installed (started by its name on PATH).
enum class StartedFrom { Checkout, Installation };

// A program in <build>/bin with <build>/CMakeCache.txt beside it was built
// from a checkout; anything else is an installation.
StartedFrom StartedFromProgram(const std::filesystem::path& program);
StartedFrom StartedFromThisProgram();

// True when an X server answers on `display`; also true when the X client
// library is missing, so that Qt reports that itself.
bool CanConnectToX(const std::string& display);

// Empty when the window can be shown; otherwise the line to print.
std::string DisplayProblem(const DisplayEnvironment& environment, StartedFrom startedFrom,
                           bool (*canConnectToX)(const std::string&) = CanConnectToX);

}  // namespace kivora::app
