#include "recipe_bridge.h"

#include "recipe/errors.h"
#include "recipe/recipe.h"

namespace kivora::web {

WebRecipe ParseWebRecipe(std::string_view line) {
  recipe::Recipe parsed;
  try {
    parsed = recipe::ParseRecipe(line);
  } catch (const recipe::UsageError& error) {
    throw RecipeError(error.Message());
  }
  // Converting to another rate or container needs the native resampler and
  // encoders; the page writes the sound as SAVE does.
  if (parsed.format) throw RecipeError("--format: the browser edition writes the template's own format");
  if (parsed.container && *parsed.container != recipe::Container::Wav) {
    throw RecipeError("--container: the browser edition writes WAV files only");
  }
  try {
    recipe::CheckLevelsHaveFormat(parsed);
  } catch (const recipe::UsageError& error) {
    throw RecipeError(error.Message());
  }
  return {parsed.params, parsed.seed, parsed.container.has_value()};
}

std::string FormatWebRecipe(const WebRecipe& web) {
  recipe::Recipe recipe;
  recipe.params = web.params;
  recipe.seed = web.seed;
  if (web.wavContainer) recipe.container = recipe::Container::Wav;
  return recipe::FormatRecipe(recipe);
}

}  // namespace kivora::web
