// A small registry layer of our own: keys under a root, opened with an access
// mask, holding typed values. GetKeyValue reads one value the way the About
// box expects. The real registry is SystemRegistry (system_registry.h); tests
// supply their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kivora::platform {

enum class RegistryRoot : std::uint32_t { LocalMachine = 0x80000002u };

// Value types.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

// Access rights.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyNotify = 0x0010;
inline constexpr std::uint32_t kKeyCreateLink = 0x0020;
inline constexpr std::uint32_t kReadControl = 0x20000;
inline constexpr std::uint32_t kKeyRead = kReadControl | kKeyQueryValue | kKeyEnumerateSubKeys | kKeyNotify;  // 0x20019

// The buffer GetKeyValue reads a value into.
inline constexpr std::size_t kValueBufferBytes = 1024;

struct ValueInfo {
  std::uint32_t type = 0;
  std::size_t size = 0;  // bytes received
};

// An open key; destroying it closes the key.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Copies the data of value `name` into `buffer`. nullopt when there is no
  // such value or its data do not fit.
  virtual std::optional<ValueInfo> QueryValue(std::string_view name, std::span<std::uint8_t> buffer) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // nullptr when the key does not exist or may not be opened with `access`.
  virtual std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, std::string_view path, std::uint32_t access) = 0;
};

// Reads value `valueName` of key `keyPath` into `text`. False, with `text`
// empty, when the key does not open or the value cannot be read. A string
// loses one trailing NUL; a double word becomes "&h" and its bytes in hex,
// last byte first; any other type leaves `text` as it was. The key is opened
// for reading only: asking for write rights would fail for every user who
// may not change the machine's keys.
bool GetKeyValue(Registry& registry, RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                 std::string& text);

}  // namespace kivora::platform
