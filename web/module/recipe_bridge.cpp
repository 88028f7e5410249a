#include "recipe_bridge.h"

#include "recipe/errors.h"
#include "recipe/recipe.h"

namespace kivora::web {

recipe::Recipe ParseWebRecipe(std::string_view line) {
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
  // kivora-render's answer, "give --format too", is one the module refuses.
  if (parsed.gain || parsed.norm) {
    const std::string word = parsed.gain ? "--gain" : "--norm";
    throw RecipeError(word + ": the browser edition writes the template's own format, which " + word +
                      " does not change; leave it out of the recipe");
  }
  return parsed;
}

std::string FormatWebRecipe(const recipe::Recipe& parsed) {
  recipe::Recipe shown;
  shown.params = parsed.params;
  shown.seed = parsed.seed;
  // "--container wav" given stays in the line, as kivora-render --describe keeps it.
  shown.container = parsed.container;
  return recipe::FormatRecipe(shown);
}

}  // namespace kivora::web
