// The recipe line: the options that rebuild one sound, as kivora-render
// --describe prints them and the window copies them. Read without a shell:
// words apart at blanks, 'single' and "double" quotes, backslash escapes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/command_line.h"

namespace kivora::recipe {

// Far more than any recipe line takes (its longest values are a few hundred
// bytes); a longer text is refused whole, before it is read as a recipe.
inline constexpr std::size_t kLongestRecipe = 65536;

// A '#' that starts a word begins a comment to the end of the line.
// Throws UsageError for an open quote or a lone backslash at the end.
std::vector<std::string> TokenizeRecipe(std::string_view line);

// A word as a recipe line holds it: as it is when it has nothing a shell or
// the tokenizer would take apart, else in single quotes ('\'' for a quote).
std::string QuoteRecipeWord(std::string_view text);

// kivora-render's whole command line (without the program name): the first
// --help or --version wherever it stands, else every option applied in
// order and the recipe resolved. Checks no combination.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// One recipe: the options of the table a recipe may hold. Throws UsageError
// with kivora-render's message for the same options written to standard
// output (-o -); an option of the run (-o, --random, --list...) is refused.
Recipe ParseRecipe(std::span<const std::string_view> tokens);
Recipe ParseRecipe(std::string_view line);
// A line as a paste and a game take it: a line of a recipes file
// ("random-7-4.wav: --waveform ...") names its file first, and the name
// (a first word ending in ':' that is no option) goes.
Recipe ParseNamedRecipe(std::string_view line);

// --gain and --norm act on the converted sound, which only --format makes:
// throws UsageError when either comes without it.
void CheckLevelsHaveFormat(const Recipe& recipe);

// "--waveform Saw --envelope 続く ... --seed 7": the options that give
// recipe.params from the default settings, then the seed, format and
// container the recipe holds.
std::string FormatRecipe(const Recipe& recipe);

}  // namespace kivora::recipe
