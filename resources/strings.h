// The program's fixed resources: application title and the string table.
#pragma once

#include <string_view>

namespace kivora::resources {

inline constexpr std::string_view kAppTitle = "Kivora";

// Entry `id` of the string table; empty when there is none.
std::string_view LoadResString(int id) noexcept;

inline constexpr int kDescriptionStringId = 101;

}  // namespace kivora::resources
