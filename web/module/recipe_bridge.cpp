#include "recipe_bridge.h"

#include <string>
#include <vector>

#include "options.h"
#include "sound_set.h"

namespace kivora::web {

namespace {

// Shell words as a POSIX shell splits them: blanks between words, '...'
// taken as written, "..." with \" \\ \$ \` escapes, a backslash quoting the
// next character.
std::vector<std::string> ShellWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const std::size_t end = line.find('\'', k + 1);
      if (end == std::string_view::npos) throw RecipeError("unterminated ' in the recipe");
      word.append(line.substr(k + 1, end - k - 1));
      k = end;
    } else if (c == '"') {
      for (++k;; ++k) {
        if (k >= line.size()) throw RecipeError("unterminated \" in the recipe");
        if (line[k] == '"') break;
        if (line[k] == '\\' && k + 1 < line.size() && std::string_view("\"\\$`").find(line[k + 1]) != std::string_view::npos) ++k;
        word += line[k];
      }
    } else if (c == '\\' && k + 1 < line.size()) {
      word += line[++k];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace

WebRecipe ParseWebRecipe(std::string_view line) {
  std::vector<std::string> words = ShellWords(line);
  words.emplace_back("-o");
  words.emplace_back("-");
  const std::vector<std::string_view> args(words.begin(), words.end());
  cli::Invocation invocation;
  try {
    invocation = cli::ParseArguments(args);
  } catch (const cli::UsageError& error) {
    throw RecipeError(error.what());
  }
  const cli::RenderOptions& options = invocation.options;
  const auto refuse = [](const char* what) {
    throw RecipeError(std::string(what) + " is not part of a recipe here: the page renders one sound as SAVE writes it");
  };
  if (invocation.command != cli::Command::Render) refuse("--help, --version and --list");
  if (options.format) refuse("--format");
  if (options.container != cli::Container::Wav) refuse("--container");
  if (options.raw) refuse("--raw");
  if (options.random || options.allTemplates) refuse("--random and --all-templates");
  if (options.describe) refuse("--describe");
  if (options.wavTemplate) refuse("--wav-template");
  return {options.params, options.seed};
}

std::string FormatWebRecipe(const WebRecipe& recipe) {
  return cli::Recipe(cli::SoundJob{recipe.params, recipe.seed, {}});
}

}  // namespace kivora::web
