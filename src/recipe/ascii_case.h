// ASCII case folding for the option values that are ASCII words (container
// names and extensions, --names). List entries and templates are found
// through names/names.h, which also folds Unicode width forms.
#pragma once

#include <string_view>

namespace kivora::recipe {

// ASCII letters fold, every other byte (UTF-8 included) compares as it is.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

}  // namespace kivora::recipe
