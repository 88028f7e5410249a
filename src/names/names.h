// Names as people type them. A list entry is found by its index digits,
// its text or its ASCII name, a template by its caption, button name or
// ASCII name; ASCII letters match in any case and Japanese text in any
// Unicode width form (the full-width katakana an input method types finds
// a half-width caption), both through one match key.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/catalog.h"

namespace kivora::names {

// What two spellings of one name share: the text in NFKC, then its ASCII
// letters in lower case. Text that is not UTF-8 is only case folded, and so
// is all text in the WebAssembly build, which has no utf8proc.
std::string MatchKey(std::string_view text);

// The index of the entry `text` names; an exact text wins over a folded one.
std::optional<int> FindListEntry(std::string_view text, std::span<const render::ListEntry> entries);

const render::SoundTemplate* FindTemplate(std::string_view text);

}  // namespace kivora::names
