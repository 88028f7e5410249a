#include "platform/sys_info.h"

#include <exception>
#include <string>

namespace kivora::platform {

bool StartSysInfo(Registry& registry, FileProbe& files, ProgramLauncher& launcher) {
  try {
    std::string path;
    if (GetKeyValue(registry, RegistryRoot::LocalMachine, kSysInfoKey, kSysInfoValue, path)) {
      launcher.Start(path);
      return true;
    }
    if (!GetKeyValue(registry, RegistryRoot::LocalMachine, kSysInfoLocationKey, kSysInfoLocationValue, path)) {
      return false;
    }
    path += kSysInfoFile;
    if (!files.IsOrdinaryFile(path)) return false;
    launcher.Start(path);
    return true;
  } catch (const std::exception&) {
    // Any failure on the way means the same to the user: no tool to show.
    return false;
  }
}

}  // namespace kivora::platform
