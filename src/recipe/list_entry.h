// ASCII case folding for the option values that are ASCII words. List
// entries and templates are found through names/names.h.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "render/catalog.h"

namespace kivora::recipe {

// ASCII letters fold, every other byte (UTF-8 included) compares as it is.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

}  // namespace kivora::recipe
