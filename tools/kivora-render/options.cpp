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
  options.count = line.count.value_or(1);
  options.describe = line.describe;
  options.container = sound.container        ? *sound.container
                      : options.ManySounds() ? Container::Wav
                                             : recipe::ContainerOf(options.output);
  return options;
}

void CheckCombination(const RenderOptions& options, bool haveOutput, bool countGiven) {
  if (countGiven && !options.random) throw UsageError("--count needs --random");
  if (options.allTemplates && options.random) throw UsageError("--all-templates and --random are one or the other");
  if (options.allTemplates && options.soundTemplate != nullptr) {
    throw UsageError("--all-templates renders every template; it takes no --template");
  }
  if (options.raw && (options.format || options.container != Container::Wav)) {
    throw UsageError("--raw writes the render's own 8-bit samples; it takes no --format or --container");
  }
  if (options.describe) return;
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
