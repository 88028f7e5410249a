/*
 * Looks a typed name up in two passes, first through the render catalog's own lookup and then by a
 * scan in table order with ASCII case folded, so an exact spelling beats an earlier entry that
 * differs in case.
 */
#include "recipe/list_entry.h"

namespace kivora::recipe {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (fold(a[k]) != fold(b[k])) return false;
  }
  return true;
}

std::optional<int> FindListEntry(std::string_view text, std::span<const std::string_view> names) noexcept {
  const int count = static_cast<int>(names.size());
  if (const std::optional<int> exact = render::FindListIndex(text, names.data(), count)) return exact;
  for (int k = 0; k < count; ++k) {
    if (SameIgnoringAsciiCase(names[static_cast<std::size_t>(k)], text)) return k;
  }
  return std::nullopt;
}

const render::SoundTemplate* FindTemplate(std::string_view name) noexcept {
  if (const render::SoundTemplate* exact = render::FindSoundTemplate(name)) return exact;
  // Caption and button are tested together, so the first template that matches by either wins. The
  // pointer returned refers to the catalog's table and is not owned by the caller.
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    if (SameIgnoringAsciiCase(t.caption, name) || SameIgnoringAsciiCase(t.button, name)) return &t;
  }
  return nullptr;
}

}  // namespace kivora::recipe
