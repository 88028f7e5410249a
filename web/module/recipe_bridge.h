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
};

// A bad recipe; what() is kivora-render's message for the same options.
class RecipeError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

WebRecipe ParseWebRecipe(std::string_view line);
std::string FormatWebRecipe(const WebRecipe& recipe);

}  // namespace kivora::web
