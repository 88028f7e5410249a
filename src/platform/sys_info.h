// Finding and starting the system-information tool for the About box: first
// the tool's own key, then the shared-tools folder with the tool's file name.
#pragma once

#include <string_view>

#include "platform/program_start.h"
#include "platform/registry.h"

namespace kivora::platform {

inline constexpr std::string_view kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr std::string_view kSysInfoValue = "PATH";
inline constexpr std::string_view kSysInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr std::string_view kSysInfoLocationValue = "MSINFO";
inline constexpr std::string_view kSysInfoFile = "\\MSINFO32.EXE";

// Starts the tool and returns true, or returns false when none could be
// started (nothing found, or a lookup, test or start that failed); the
// caller then tells the user.
bool StartSysInfo(Registry& registry, FileProbe& files, ProgramLauncher& launcher);

}  // namespace kivora::platform
