/*
 * Turns the command line into an Invocation or throws UsageError with the reason. ParseArguments
 * lets recipe::ParseCommandLine read the words, RunOf copies the result into RenderOptions and
 * settles the container, and CheckCombination then tests what no option shows by itself: options
 * that exclude or need one another, and whether -o fits the run. The first check to throw decides
 * the message, so their order matters. Whether an option was typed travels beside the options,
 * because a default such as a count of 1 hides it.
 */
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
  options.recipe = line.recipe;
  options.wavTemplate = line.wavTemplate;
  options.raw = line.raw;
  // A missing -o becomes an empty path here; CheckCombination tells it from a given one by
  // haveOutput, and lets it pass only under --describe.
  options.output = line.output.value_or("");
  options.allTemplates = line.allTemplates;
  options.random = line.random;
  options.mutate = line.mutate;
  options.count = line.count.value_or(1);
  options.describe = line.describe;
  options.recipesFile = line.recipes;
  options.asciiNames = line.asciiNames;
  options.quiet = line.quiet;
  options.audible = line.audible;
  options.sprite = line.sprite;
  if (line.spriteGap) options.spriteGap = *line.spriteGap;
  // An explicit --container wins over the extension of -o, and WAV stands in when the extension
  // names no container. For a folder the default stays, since OptionsFor picks a container for
  // each job. IntoFolder is asked this late so that the fields it may look at are already filled
  // in.
  if (line.recipe.container) {
    options.container = *line.recipe.container;
  } else if (!options.IntoFolder()) {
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
  if (!options.IntoFolder()) {
    CheckNameMatchesContainer("-o", options.output, options.container, options.raw);
    // A name that contradicts the container has thrown by now. An unknown extension matters only
    // if nothing else settles the container: sound.xyz is refused alone but passes with
    // --container or --raw.
    if (containerGiven || options.raw || recipe::ContainerOf(options.output)) return;
    throw UsageError("-o: " + shown + " ends in " + recipe::ExtensionOf(options.output) +
                     ", which names no container kivora-render writes (" + KnownExtensions() +
                     "); choose one with --container");
  }
  std::error_code error;
  // With an error_code, exists returns false instead of throwing when the path cannot be examined.
  // Such a path passes here, and any trouble shows when the folder is made.
  if (std::filesystem::exists(options.output, error) && !std::filesystem::is_directory(options.output, error)) {
    throw UsageError("-o: " + shown + " is a file; many sounds go into a folder");
  }
  const std::string extension = recipe::ExtensionOf(options.output);
  // A dot in a folder's name is allowed as long as what follows names no container. The test holds
  // for a folder that already exists, too: many sounds into out.wav are refused either way.
  if (!extension.empty() && recipe::ContainerOf(options.output)) {
    throw UsageError("-o: " + shown + " ends in " + extension +
                     " like one sound file; many sounds go into a folder (--container chooses their files' container)");
  }
}

// --recipes takes every sound from its lines: nothing of a sound or of
// another batch on the command line.
void CheckRecipesAlone(const RenderOptions& options, bool countGiven) {
  const SettingOverrides& given = options.recipe.overrides;
  const bool settings = given.waveform || given.envelope || given.pitchMode || given.pitch || given.vcfLevel ||
                        given.waveVariation || given.bigChange || given.bpo || given.vcf || given.resonance;
  // Picks the first option that does not belong, so --random with --count is reported as --random,
  // and nullptr means that none was found. Options for the output, such as --format or --gain, are
  // not tested, as the usage text allows them beside --recipes.
  const char* other = options.random          ? "--random"
                      : options.mutate        ? "--mutate"
                      : options.allTemplates  ? "--all-templates"
                      : countGiven            ? "--count"
                      : options.recipe.soundTemplate ? "--template"
                      : options.recipe.seed          ? "--seed"
                      : options.raw           ? "--raw"
                      : settings              ? "sound settings"
                                              : nullptr;
  if (other != nullptr) {
    throw UsageError(std::string("--recipes takes every sound from its lines; it takes no ") + other);
  }
}

void CheckSprite(const RenderOptions& options, bool spriteGapGiven) {
  if (!options.sprite) {
    if (spriteGapGiven) throw UsageError("--sprite-gap needs --sprite");
    return;
  }
  if (!options.ManySounds()) {
    throw UsageError("--sprite puts many sounds into one file; give --recipes, --all-templates or --count");
  }
  if (!options.recipe.format) throw UsageError("--sprite needs --format, the one rate and width of the bank's sounds");
  // Catches a swap of the two file names: bank.ogg as the map is refused, map.json passes. Asking
  // for more than one character lets a name without an extension, or with a bare dot, through.
  if (recipe::ContainerOf(*options.sprite) && recipe::ExtensionOf(*options.sprite).size() > 1) {
    throw UsageError("--sprite: " + recipe::QuotedArgument(*options.sprite) +
                     " names an audio file; the map is JSON (-o names the bank's audio file)");
  }
}

void CheckCombination(const RenderOptions& options, const recipe::Recipe& sound, bool haveOutput, bool countGiven,
                      bool containerGiven, bool spriteGapGiven) {
  // Goes first for the sake of the message: --recipes with --count should hear that the recipes'
  // lines supply the sounds, not that --count needs --random or --mutate.
  if (options.recipesFile) CheckRecipesAlone(options, countGiven);
  if (options.audible && !options.random) throw UsageError("--audible needs --random");
  CheckSprite(options, spriteGapGiven);
  // Tests countGiven and not options.count, which is 1 both for a missing --count and for --count
  // 1.
  if (countGiven && !options.random && !options.mutate) throw UsageError("--count needs --random or --mutate");
  if (options.allTemplates && options.random) throw UsageError("--all-templates and --random are one or the other");
  if (options.mutate && options.random) throw UsageError("--random and --mutate are one or the other");
  if (options.mutate && options.allTemplates) throw UsageError("--all-templates and --mutate are one or the other");
  if (options.allTemplates && options.recipe.soundTemplate != nullptr) {
    throw UsageError("--all-templates renders every template; it takes no --template");
  }
  // The container may also come from the extension of -o, so --raw -o a.ogg is refused here
  // although --container was not given, while --raw --container wav passes.
  if (options.raw && (options.recipe.format || options.container != Container::Wav)) {
    throw UsageError("--raw writes the render's own 8-bit samples; it takes no --format or --container");
  }
  recipe::CheckLevelsHaveFormat(sound);
  // Describing writes no sound, so an output and a container that can be written are not asked
  // for. The checks above still apply to it.
  if (options.describe) return;
  if (!haveOutput && options.recipesFile) throw UsageError("--recipes needs -o FOLDER, the folder to write into");
  if (!haveOutput) throw UsageError("missing -o FILE|- (the file to write, or - for standard output)");
  if (options.IntoFolder() && options.output == "-") {
    throw UsageError("-o: many sounds go into a folder, not standard output");
  }
  CheckOutputName(options, containerGiven);
  // The container table may know more than the installed library can write, so a container that
  // was named correctly can still fail here.
  if (!SndFileWrites(options.container)) {
    throw UsageError("--container " + std::string(recipe::InfoOf(options.container).name) +
                     ": the installed libsndfile does not write " +
                     std::string(recipe::InfoOf(options.container).title));
  }
  // Without --format the sound follows the wave template, which has not been read at this point;
  // RenderBatch covers that with CheckContainerHoldsTemplate.
  if (options.recipe.format) {
    CheckContainerHolds(options.container, options.recipe.format->rate, options.recipe.format->bits, options.recipe.format->isFloat);
  }
}

}  // namespace

// The caller's label for the name, such as "-o", opens the message. For -o a clash can only come
// from an explicit --container, because RunOf otherwise takes the container from the extension
// itself.
void CheckNameMatchesContainer(std::string_view what, std::string_view name, Container container, bool raw) {
  if (raw || name == "-") return;
  const std::optional<Container> named = recipe::ContainerOf(name);
  // Passes a name that claims nothing: an unknown extension, none at all, or a bare dot. With the
  // Ogg container coin.ogg passes too; with WAV it throws.
  if (!named || *named == container || recipe::ExtensionOf(name).size() <= 1) return;
  throw UsageError(recipe::UsageKind::Combination, "--container", std::string(name),
                   std::string(what) + ": " + recipe::QuotedArgument(name) + " ends in " + recipe::ExtensionOf(name) +
                       ", the extension of " + std::string(recipe::InfoOf(*named).title) + ", but --container " +
                       std::string(recipe::InfoOf(container).name) + " writes " +
                       std::string(recipe::InfoOf(container).title) + "; name it ." +
                       std::string(ContainerExtension(container)) + " or give another --container");
}

Invocation ParseArguments(std::span<const std::string_view> args) {
  const recipe::CommandLine line = recipe::ParseCommandLine(args);
  // Help, Version and List skip the combination checks and carry default options, which main does
  // not read for them.
  if (line.command != Command::Render) return Invocation{line.command, {}};
  Invocation invocation{Command::Render, RunOf(line)};
  CheckCombination(invocation.options, line.recipe, line.output.has_value(), line.count.has_value(),
                   line.recipe.container.has_value(), line.spriteGap.has_value());
  return invocation;
}

}  // namespace kivora::cli
