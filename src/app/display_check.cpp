#include "app/display_check.h"

#include <dlfcn.h>

#include <cstdlib>

namespace kivora::app {

namespace {

constexpr const char* kHint = "; xvfb-run ./run starts it on a virtual display";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The X client library, loaded only for this one question: the program does
// not link it, Qt's platform plugin does.
class XcbLibrary {
 public:
  XcbLibrary() : handle_(::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL)) {}
  ~XcbLibrary() {
    if (handle_) ::dlclose(handle_);
  }
  XcbLibrary(const XcbLibrary&) = delete;
  XcbLibrary& operator=(const XcbLibrary&) = delete;
  void* Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

 private:
  void* handle_;
};

}  // namespace

DisplayEnvironment ReadDisplayEnvironment() {
  return {Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"), Variable("DISPLAY")};
}

bool CanConnectToX(const std::string& display) {
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const XcbLibrary xcb;
  const auto connect = reinterpret_cast<Connect>(xcb.Symbol("xcb_connect"));
  const auto hasError = reinterpret_cast<HasError>(xcb.Symbol("xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(xcb.Symbol("xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return true;
  void* connection = connect(display.c_str(), nullptr);
  const bool ok = hasError(connection) == 0;
  disconnect(connection);  // also frees a connection in its error state
  return ok;
}

std::string DisplayProblem(const DisplayEnvironment& environment, bool (*canConnectToX)(const std::string&)) {
  // A platform chosen by hand, or Wayland, is Qt's to try.
  if (!environment.qpaPlatform.empty() || !environment.waylandDisplay.empty()) return {};
  if (environment.x11Display.empty()) {
    return std::string("kivora: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)") +
           kHint;
  }
  if (!canConnectToX(environment.x11Display)) {
    return "kivora: cannot connect to the X display \"" + environment.x11Display + "\"" + kHint;
  }
  return {};
}

}  // namespace kivora::app
