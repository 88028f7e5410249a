// Finding a list entry or a sound template from what a user typed.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "render/catalog.h"

namespace kivora::recipe {

// ASCII letters fold, every other byte (UTF-8 included) compares as it is.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// A list entry by index digits or text; ASCII letters match in any case,
// everything else exactly. Nullopt if none.
std::optional<int> FindListEntry(std::string_view text, std::span<const std::string_view> names) noexcept;

// By caption or button name, exactly first, then ASCII letters in any case.
const render::SoundTemplate* FindTemplate(std::string_view name) noexcept;

}  // namespace kivora::recipe
