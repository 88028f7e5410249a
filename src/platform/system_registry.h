// The registry as this system has it on Linux: there is no machine registry,
// so the one key the About box asks first is answered from PATH with the
// first system-information tool installed, and every other key is missing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kivora::platform {

// Tried in this order; the first one found on the search path wins.
inline constexpr std::array<std::string_view, 3> kLinuxSysInfoTools = {"hardinfo2", "hardinfo", "kinfocenter"};

class SystemRegistry final : public Registry {
 public:
  // `searchPath` is a PATH-style list of folders.
  explicit SystemRegistry(std::string searchPath,
                          std::vector<std::string> tools = {kLinuxSysInfoTools.begin(), kLinuxSysInfoTools.end()});
  // Uses the PATH of the environment.
  SystemRegistry();

  // Machine keys are read-only here, as for a user without administrator
  // rights: asking for write rights fails.
  std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, std::string_view path, std::uint32_t access) override;

 private:
  std::string searchPath_;
  std::vector<std::string> tools_;
};

}  // namespace kivora::platform
