#include "options.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "recipe/recipe.h"
#include "sound_export.h"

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
  options.gain = sound.gain;
  options.norm = sound.norm;
  options.quiet = line.quiet;
  if (sound.container) {
    options.container = *sound.container;
  } else if (!options.ManySounds()) {
    options.container = recipe::ContainerOf(options.output).value_or(Container::Wav);
  }
  return options;
}

std::string KnownExtensions() {
  std::string text;
  for (const recipe::ContainerInfo& info : recipe::Containers()) {
    if (!SndFileWrites(info.container)) continue;
    for (const std::string_view extension : info.extensions)
      text += (text.empty() ? "." : " .") + std::string(extension);
  }
  return text;
}

// A file name for one sound names its container; a folder for many names
// none, and is not a file already.
void CheckOutputName(const RenderOptions& options, bool containerGiven) {
  const std::string shown = recipe::QuotedArgument(options.output);
  if (!options.ManySounds()) {
    if (containerGiven || options.raw || recipe::ContainerOf(options.output)) return;
    throw UsageError("-o: " + shown + " ends in " + recipe::ExtensionOf(options.output) +
                     ", which names no container kivora-render writes (" + KnownExtensions() +
                     "); choose one with --container");
  }
  std::error_code error;
  if (std::filesystem::exists(options.output, error) && !std::filesystem::is_directory(options.output, error)) {
    throw UsageError("-o: " + shown + " is a file; many sounds go into a folder");
  }
  const std::string extension = recipe::ExtensionOf(options.output);
  if (!extension.empty() && recipe::ContainerOf(options.output)) {
    throw UsageError("-o: " + shown + " ends in " + extension +
                     " like one sound file; many sounds go into a folder (--container chooses their files' container)");
  }
}

void CheckCombination(const RenderOptions& options, bool haveOutput, bool countGiven, bool containerGiven) {
  if (countGiven && !options.random) throw UsageError("--count needs --random");
  if (options.allTemplates && options.random) throw UsageError("--all-templates and --random are one or the other");
  if (options.allTemplates && options.soundTemplate != nullptr) {
    throw UsageError("--all-templates renders every template; it takes no --template");
  }
  if (options.raw && (options.format || options.container != Container::Wav)) {
    throw UsageError("--raw writes the render's own 8-bit samples; it takes no --format or --container");
  }
  if ((options.gain || options.norm) && !options.format) {
    throw UsageError(std::string(options.gain ? "--gain" : "--norm") +
                     " changes the converted sound; give --format too (without it the file holds the window's own "
                     "bytes)");
  }
  if (options.describe) return;
  if (!haveOutput) throw UsageError("missing -o FILE|- (the file to write, or - for standard output)");
  if (options.ManySounds() && options.output == "-") {
    throw UsageError("-o: many sounds go into a folder, not standard output");
  }
  CheckOutputName(options, containerGiven);
  if (!SndFileWrites(options.container)) {
    throw UsageError("--container " + std::string(recipe::InfoOf(options.container).name) +
                     ": the installed libsndfile does not write " +
                     std::string(recipe::InfoOf(options.container).title));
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
  CheckCombination(invocation.options, line.output.has_value(), line.count.has_value(),
                   line.recipe.container.has_value());
  return invocation;
}

}  // namespace kivora::cli
