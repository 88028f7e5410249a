/*
 * Compares lengths first, then folded bytes; the fold is a plain range test, so the C locale has
 * no say in it.
 */
#include "recipe/ascii_case.h"

#include <cstddef>

namespace kivora::recipe {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (fold(a[k]) != fold(b[k])) return false;
  }
  return true;
}

}  // namespace kivora::recipe
