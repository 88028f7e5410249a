// The page's view of a recipe: the option line that `kivora-render
// --describe` prints, read and written by the recipe layer that
// kivora-render reads it with, so a recipe means the same sound in both.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "recipe/command_line.h"

namespace kivora::web {

// A bad recipe; Message() is its message for a caller of the module:
// kivora-render's, with what its command line says to do put as a script
// does it, every character of it (what() ends at a NUL).
class RecipeError : public std::runtime_error {
 public:
  explicit RecipeError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// The recipe as kivora-render reads it (a recipes file's "name: " dropped),
// refused when it asks for what only the native program does (--format, a
// container other than WAV, the levels and edits of a converted sound). Its
// seed, if none, means the noise of a fresh process.
recipe::Recipe ParseWebRecipe(std::string_view line);
// Its settings and seed, as the page shows them.
std::string FormatWebRecipe(const recipe::Recipe& recipe);

}  // namespace kivora::web
