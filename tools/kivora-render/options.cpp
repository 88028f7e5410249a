#include "options.h"

#include "recipe/recipe.h"

namespace kivora::cli {

namespace {

RenderOptions RunOf(const recipe::CommandLine& line) {
  RenderOptions options;
  const recipe::Recipe& sound = line.recipe;
  options.params = sound.params;
  options.overrides = sound.overrides;
  options.soundTemplate = sound.soundTemplate;
  options.seed = sound.seed;
  options.format = sound.format;
  options.wavTemplate = line.wavTemplate;
  options.raw = line.raw;
  options.output = line.output.value_or("");
  options.allTemplates = line.allTemplates;
  options.random = line.random;
  options.mutate = line.mutate;
  options.count = line.count.value_or(1);
  options.describe = line.describe;
  options.recipesFile = line.recipes;
  options.asciiNames = line.asciiNames;
  options.containerGiven = sound.container;
  options.container = sound.container        ? *sound.container
                      : options.ManySounds() ? Container::Wav
                                             : recipe::ContainerOf(options.output);
  return options;
}

// --recipes takes every sound from its lines: nothing of a sound or of
// another batch on the command line.
void CheckRecipesAlone(const RenderOptions& options, bool countGiven) {
  const SettingOverrides& given = options.overrides;
  const bool settings = given.waveform || given.envelope || given.pitchMode || given.pitch || given.vcfLevel ||
                        given.waveVariation || given.bigChange || given.bpo || given.vcf || given.resonance;
  const char* other = options.random          ? "--random"
                      : options.mutate        ? "--mutate"
                      : options.allTemplates  ? "--all-templates"
                      : countGiven            ? "--count"
                      : options.soundTemplate ? "--template"
                      : options.seed          ? "--seed"
                      : options.raw           ? "--raw"
                      : settings              ? "sound settings"
                                              : nullptr;
  if (other != nullptr) {
    throw UsageError(std::string("--recipes takes every sound from its lines; it takes no ") + other);
  }
}

void CheckCombination(const RenderOptions& options, bool haveOutput, bool countGiven) {
  if (options.recipesFile) CheckRecipesAlone(options, countGiven);
  if (countGiven && !options.random && !options.mutate) throw UsageError("--count needs --random");
  if (options.allTemplates && options.random) throw UsageError("--all-templates and --random are one or the other");
  if (options.mutate && options.random) throw UsageError("--random and --mutate are one or the other");
  if (options.mutate && options.allTemplates) throw UsageError("--all-templates and --mutate are one or the other");
  if (options.allTemplates && options.soundTemplate != nullptr) {
    throw UsageError("--all-templates renders every template; it takes no --template");
  }
  if (options.raw && (options.format || options.container != Container::Wav)) {
    throw UsageError("--raw writes the render's own 8-bit samples; it takes no --format or --container");
  }
  if (options.describe) return;
  if (!haveOutput && options.recipesFile) throw UsageError("--recipes needs -o FOLDER, the folder to write into");
  if (!haveOutput) throw UsageError("missing -o FILE|- (the file to write, or - for standard output)");
  if (options.ManySounds() && options.output == "-") {
    throw UsageError("-o: many sounds go into a folder, not standard output");
  }
  if (options.format) {
    CheckContainerHolds(options.container, options.format->rate, options.format->bits, options.format->isFloat);
  }
}

}  // namespace

Invocation ParseArguments(std::span<const std::string_view> args) {
  const recipe::CommandLine line = recipe::ParseCommandLine(args);
  if (line.command != Command::Render) return Invocation{line.command, {}};
  Invocation invocation{Command::Render, RunOf(line)};
  CheckCombination(invocation.options, line.output.has_value(), line.count.has_value());
  return invocation;
}

}  // namespace kivora::cli
