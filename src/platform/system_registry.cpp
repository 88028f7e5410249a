/*
 * Answers registry lookups from the search path instead of a stored registry. OpenKey filters by
 * root, rights and key name, then searches the folders and hands the path it finds to a ToolKey,
 * which serves it as a string value. Each request that passes the filters searches afresh, and the
 * ToolKey owns its path, so it does not depend on the registry object.
 */
#include "platform/system_registry.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sys_info.h"

namespace kivora::platform {

namespace {

constexpr std::uint32_t kWriteRights = kKeySetValue | kKeyCreateSubKey | kKeyCreateLink;

// Registry names ignore letter case.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The casts matter: tolower is undefined for a negative char other than EOF.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Tools are the outer loop, so a preferred tool in the last folder beats a later choice in the
// first.
std::string FindOnPath(const std::string& searchPath, const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    std::string_view rest = searchPath;
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / tool;
        // With an error code passed, a folder that cannot be tested counts as no match instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
          return candidate.string();
        }
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return {};
}

// The tool's key: one string value, stored with its terminating NUL.
class ToolKey final : public RegistryKey {
 public:
  explicit ToolKey(std::string toolPath) : toolPath_(std::move(toolPath)) {}

  std::optional<ValueInfo> QueryValue(std::string_view name, std::span<std::uint8_t> buffer) override {
    if (!SameName(name, kSysInfoValue)) return std::nullopt;
    // With the NUL counted, 1023 bytes is the longest path that fits GetKeyValue's 1024-byte
    // buffer.
    const std::size_t size = toolPath_.size() + 1;
    if (size > buffer.size()) return std::nullopt;
    std::memcpy(buffer.data(), toolPath_.c_str(), size);
    return ValueInfo{kRegSz, size};
  }

 private:
  std::string toolPath_;
};

}  // namespace

SystemRegistry::SystemRegistry(std::string searchPath, std::vector<std::string> tools)
    : searchPath_(std::move(searchPath)), tools_(std::move(tools)) {}

SystemRegistry::SystemRegistry() : SystemRegistry(std::getenv("PATH") ? std::getenv("PATH") : "") {}

std::unique_ptr<RegistryKey> SystemRegistry::OpenKey(RegistryRoot root, std::string_view path,
                                                     std::uint32_t access) {
  if (root != RegistryRoot::LocalMachine || (access & kWriteRights) != 0) return nullptr;
  if (!SameName(path, kSysInfoKey)) return nullptr;
  std::string tool = FindOnPath(searchPath_, tools_);
  if (tool.empty()) return nullptr;
  return std::make_unique<ToolKey>(std::move(tool));
}

}  // namespace kivora::platform
