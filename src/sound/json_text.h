// A JSON string of UTF-8 text, for the few JSON files the programs write
// (sound-bank maps, the page's tables, the module's replies): quotes and
// backslashes escaped, control characters as \u00XX, everything else as it
// is. No printf, so the module carries none for it.
#pragma once

#include <string>
#include <string_view>

namespace kivora::sound {

inline void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

inline std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

}  // namespace kivora::sound
