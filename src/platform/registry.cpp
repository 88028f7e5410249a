/*
 * Reads one registry value through the Registry interface into a fixed buffer and turns it into
 * text; the key stays open until the function returns.
 */
#include "platform/registry.h"

#include <array>

namespace kivora::platform {

bool GetKeyValue(Registry& registry, RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                 std::string& text) {
  std::unique_ptr<RegistryKey> key = registry.OpenKey(root, keyPath, kKeyRead);
  if (!key) {
    text.clear();
    return false;
  }
  std::array<std::uint8_t, kValueBufferBytes> buffer{};
  const std::optional<ValueInfo> info = key->QueryValue(valueName, buffer);
  // A reported size beyond the buffer is refused like a missing value, which keeps the indexing
  // below in bounds.
  if (!info || info->size > buffer.size()) {
    text.clear();
    return false;
  }
  std::size_t kept = info->size;
  // Zero is tested first because kept is unsigned and kept - 1 would wrap.
  if (kept > 0 && buffer[kept - 1] == 0) --kept;

  if (info->type == kRegSz) {
    text.assign(reinterpret_cast<const char*>(buffer.data()), kept);
  } else if (info->type == kRegDword) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t k = kept; k-- > 0;) {
      const std::uint8_t byte = buffer[k];
      if (byte >= 16) hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    text = "&h" + hex;
  }
  return true;
}

}  // namespace kivora::platform
