#include "app/display_check.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

namespace kivora::app {

namespace {

std::string Hint(StartedFrom startedFrom) {
  const char* command = startedFrom == StartedFrom::Checkout ? "xvfb-run ./run" : "xvfb-run kivora";
  return std::string("; ") + command + " starts it on a virtual display";
}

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

StartedFrom StartedFromProgram(const std::filesystem::path& program) {
  std::error_code error;
  const std::filesystem::path folder = program.parent_path();
  if (folder.filename() == "bin" && std::filesystem::exists(folder.parent_path() / "CMakeCache.txt", error)) {
    return StartedFrom::Checkout;
  }
  return StartedFrom::Installation;
}

StartedFrom StartedFromThisProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? StartedFrom::Installation : StartedFromProgram(program);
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

std::string DisplayProblem(const DisplayEnvironment& environment, StartedFrom startedFrom,
                           bool (*canConnectToX)(const std::string&)) {
  // A platform chosen by hand is Qt's to try.
  if (!environment.qpaPlatform.empty()) return {};
  if (environment.x11Display.empty()) {
    // The window is an X11 program (Qt's xcb platform); Qt would abort on
    // a Wayland desktop that runs no Xwayland.
    if (!environment.waylandDisplay.empty()) {
      return "kivora: the window is an X11 program, and DISPLAY is not set (Wayland \"" +
             environment.waylandDisplay + "\" without Xwayland)" + Hint(startedFrom);
    }
    return "kivora: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)" +
           Hint(startedFrom);
  }
  if (!canConnectToX(environment.x11Display)) {
    return "kivora: cannot connect to the X display \"" + environment.x11Display + "\"" + Hint(startedFrom);
  }
  return {};
}

}  // namespace kivora::app
