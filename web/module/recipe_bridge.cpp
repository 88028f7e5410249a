#include "recipe_bridge.h"

#include <array>
#include <initializer_list>

#include "recipe/errors.h"
#include "recipe/option_table.h"
#include "recipe/recipe.h"

namespace kivora::web {

namespace {

using recipe::QuotedArgument;
using recipe::UsageError;
using recipe::UsageKind;

// The options a recipe may hold that act on kivora-render's converted
// sound, which the module does not make.
constexpr std::array<std::string_view, 6> kFinishOptions = {"--remove-dc", "--length", "--fade",
                                                            "--trim",      "--loudness", "--true-peak"};

// One allocation and one call per message: the module's size counts.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) joined += part;
  return joined;
}

bool IsFinishOption(std::string_view option) {
  for (const std::string_view finish : kFinishOptions) {
    if (option == finish) return true;
  }
  return false;
}

const recipe::OptionRow* RowNamed(std::string_view messageName) {
  for (const recipe::OptionRow& row : recipe::OptionTable()) {
    if (row.MessageName() == messageName) return &row;
  }
  return nullptr;
}

std::string FormatRefusal() {
  return "--format: the browser edition writes the template's own format; leave it out of the recipe "
         "(renderFloat(recipe, { rate, channels }) gives floats at any rate)";
}

std::string ContainerRefusal() { return "--container: the browser edition writes WAV files only; leave it out or give wav"; }

std::string LevelRefusal(const std::string& word) {
  // kivora-render's answer, "give --format too", is one the module refuses.
  return Join({word, ": the browser edition writes the template's own format, which ", word,
               " does not change; leave it out of the recipe"});
}

std::string FinishRefusal(const std::string& word) {
  return Join({word, ": the browser edition writes the template's own sound, which ", word,
               " does not edit (kivora-render does, with --format); leave it out of the recipe"});
}

// What a call of the module does in place of an option of kivora-render's run.
std::string RunOptionRefusal(const std::string& word) {
  struct Instead {
    std::string_view word;
    std::string_view call;
  };
  static constexpr Instead kInstead[] = {
      {"-o", "renderWav returns the file's bytes; leave -o out of the recipe"},
      {"--random", "random(seed) gives the recipe of --random --seed SEED"},
      {"--mutate", "mutate(recipe, seed) gives the recipe of --mutate --seed SEED, variations(recipe, { count, seed }) a batch's"},
      {"--count", "mutate(recipe, seed) gives the recipe of --mutate --seed SEED, variations(recipe, { count, seed }) a batch's"},
      {"--wav-template", "give the template's bytes as the second argument of renderWav or renderSamples"},
      {"--describe", "describe(recipe) gives the line --describe prints"},
      {"--list", "templates() gives the lists and the templates"},
  };
  std::string_view instead = "leave it out of the recipe";
  for (const Instead& entry : kInstead) {
    if (entry.word == word) instead = entry.call;
  }
  return Join({word, " is an option of kivora-render's run, not of a recipe: ", instead});
}

// kivora-render's message with what its command line says to do put as a
// JavaScript caller does it; the option or word it is about named first.
std::string ModuleMessage(const UsageError& error) {
  const std::string& word = error.option();
  const recipe::OptionRow* row = RowNamed(word);
  if (row != nullptr && !row->inRecipe) return RunOptionRefusal(word);
  if (word == "--format") return FormatRefusal();
  if (word == "--container" && error.kind() != UsageKind::NotInRecipe) return ContainerRefusal();
  if (word == "--gain" || word == "--norm") return LevelRefusal(word);
  if (IsFinishOption(word)) return FinishRefusal(word);
  switch (error.kind()) {
    case UsageKind::UnknownOption:
      return Join({"unknown option ", QuotedArgument(word),
                   " in the recipe; a recipe holds --template, --waveform, --envelope, --pitch-mode, the switches "
                   "(--vcf...), --pitch, --vcf-level and --seed, and templates() lists the names they take"});
    case UsageKind::AmbiguousOption:
      return Join({error.Message(), "; write the option's whole name"});
    case UsageKind::Operand:
      return Join({QuotedArgument(error.value()),
                   " is not an option; a recipe is options and their values, such as \"--template 電話 --pitch 140\" "
                   "(a recipes file's \"name: \" before them is dropped)"});
    case UsageKind::UnwantedValue:
      return Join({error.Message(), "; give ", word, " alone to switch it on, or leave it out"});
    case UsageKind::OpenQuote:
      if (error.value() == "\\") return Join({error.Message(), " (\\); double it (\"\\\\\\\\\" in JavaScript) or take it out"});
      return Join({error.Message(), " (", error.value(), "); close it before the line ends, as in \"--waveform 'PULSE WAVE'\""});
    case UsageKind::MissingValue:
    case UsageKind::BadValue:
    case UsageKind::NotInRecipe:
    case UsageKind::Combination:
      break;
  }
  // These name the option and what it allows; only the command line's
  // pointer to its help goes.
  std::string message = error.Message();
  constexpr std::string_view kSeeHelp = " (see --help)";
  if (message.ends_with(kSeeHelp)) message.resize(message.size() - kSeeHelp.size());
  return message;
}

}  // namespace

recipe::Recipe ParseWebRecipe(std::string_view line) {
  recipe::Recipe parsed;
  try {
    parsed = recipe::ParseNamedRecipe(line);
  } catch (const UsageError& error) {
    throw RecipeError(ModuleMessage(error));
  }
  // Converting to another rate or container needs the native resampler and
  // encoders; the page writes the sound as SAVE does.
  if (parsed.format) throw RecipeError(FormatRefusal());
  if (parsed.container && *parsed.container != recipe::Container::Wav) throw RecipeError(ContainerRefusal());
  if (parsed.gain) throw RecipeError(LevelRefusal("--gain"));
  if (parsed.norm) throw RecipeError(LevelRefusal("--norm"));
  const recipe::Finish& finish = parsed.finish;
  const char* edit = finish.removeDc   ? "--remove-dc"
                     : finish.length   ? "--length"
                     : finish.fade     ? "--fade"
                     : finish.trim     ? "--trim"
                     : finish.loudness ? "--loudness"
                     : finish.truePeak ? "--true-peak"
                                       : nullptr;
  if (edit != nullptr) throw RecipeError(FinishRefusal(edit));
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
