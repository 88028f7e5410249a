// How a value a person gave appears in a message: whole when it is short,
// else its start and an ellipsis, so a pasted megabyte cannot fill a
// terminal or a message box. One rule for kivora-render, the window and
// the browser module. Header only: the option layer uses it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivora::io {

// Characters (UTF-8 code points) a message shows of one value.
inline constexpr std::size_t kShownCharacters = 80;

// `text` itself up to kShownCharacters characters, else its first
// kShownCharacters - 1 characters followed by "…". Cut between characters,
// never inside one.
inline std::string ShownText(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (++characters == kShownCharacters) {
      // The last one shown is this character or an ellipsis.
      std::size_t end = at + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      if (end == text.size()) return std::string(text);
      return std::string(text.substr(0, at)) + "…";
    }
  }
  return std::string(text);
}

}  // namespace kivora::io
