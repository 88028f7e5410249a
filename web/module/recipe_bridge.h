// The page's view of a recipe: the option line that `kivora-render
// --describe` prints, read and written by the recipe layer that
// kivora-render reads it with, so a recipe means the same sound in both.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::web {

struct WebRecipe {
  render::SoundParameters params;
  std::optional<std::uint64_t> seed;  // none: the noise of a fresh process
  bool wavContainer = false;          // --container wav given, as --describe keeps it
};

// A bad recipe; Message() is kivora-render's message for the same options,
// every character of it (what() ends at a NUL).
class RecipeError : public std::runtime_error {
 public:
  explicit RecipeError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

WebRecipe ParseWebRecipe(std::string_view line);
std::string FormatWebRecipe(const WebRecipe& recipe);

}  // namespace kivora::web
