// Before Qt starts: is there a display to show the window on? Qt's own
// answer to a missing display is an abort with a page about plugins; this
// gives one line instead.
#pragma once

#include <string>

namespace kivora::app {

struct DisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string x11Display;      // DISPLAY
};

DisplayEnvironment ReadDisplayEnvironment();

// True when an X server answers on `display`; also true when the X client
// library is missing, so that Qt reports that itself.
bool CanConnectToX(const std::string& display);

// Empty when the window can be shown; otherwise the line to print.
std::string DisplayProblem(const DisplayEnvironment& environment, bool (*canConnectToX)(const std::string&) = CanConnectToX);

}  // namespace kivora::app
