/*
 * Turns a run's options into jobs, each with its own copy of the recipe, its seed and its file
 * name, and makes the noise generator and the texts that depend on one job. Templates, a single
 * sound and draws are separate paths that all add jobs through one lambda. A job's noise comes
 * from its own recipe alone, so the order of rendering does not matter.
 */
#include "sound_set.h"

#include <optional>

#include "recipe/recipe.h"
#include "render/catalog.h"

namespace kivora::cli {

namespace {

std::string Extension(const RenderOptions& options) {
  return options.raw ? "u8" : std::string(ContainerExtension(options.container));
}

// "Command10" -> "10-breath-noise", "Command10-ﾌﾞﾚｽ ﾉｲｽﾞ" by default.
std::string TemplateFileStem(const render::SoundTemplate& t, bool ascii) {
  if (!ascii) return std::string(t.button) + "-" + std::string(t.caption);
  std::string_view number = t.button;
  // The button text must hold a digit, as the prefix may not be longer than the text. "Command10"
  // loses 7 characters and leaves "10".
  number.remove_prefix(number.find_first_of("0123456789"));
  return std::string(number) + "-" + std::string(t.ascii);
}

}  // namespace

render::NoiseGenerator NoiseFor(const SoundJob& job) {
  // Tests whether a seed is present, not its value, so a seed of 0 still counts as one.
  return job.recipe.seed ? render::NoiseGenerator(*job.recipe.seed) : render::NoiseGenerator();
}

std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed, std::int32_t n) {
  std::vector<SoundJob> jobs;
  const auto add = [&](const render::SoundParameters& params, std::optional<std::uint64_t> seed, std::string name) {
    // The run's recipe with this sound's settings and seed: its export
    // options go with every sound.
    recipe::Recipe sound = options.recipe;
    sound.params = params;
    sound.seed = seed;
    jobs.push_back({std::move(sound), std::move(name)});
  };
  if (options.allTemplates) {
    for (const render::SoundTemplate& t : render::kSoundTemplates) {
      // Fresh for each template, so nothing one template sets carries over to the next.
      render::SoundParameters base;
      render::ApplySoundTemplate(t, base);
      add(options.recipe.overrides.ApplyTo(base), options.recipe.seed,
          SafeFileName(TemplateFileStem(t, options.asciiNames) + "." + Extension(options)));
    }
    return jobs;
  }
  if (!options.random && !options.mutate) {
    add(options.recipe.params, options.recipe.seed, options.output);
    return jobs;
  }
  const std::string kind = options.random ? "random-" : "mutate-";
  // Options given win over a draw: the template's settings, then the overrides.
  const auto finishDraw = [&options](render::SoundParameters params) {
    // The overrides go on last, so they also win over the template.
    if (options.recipe.soundTemplate != nullptr) render::ApplySoundTemplate(*options.recipe.soundTemplate, params);
    return options.recipe.overrides.ApplyTo(params);
  };
  // One object serves the whole loop, since the draws must differ from each other.
  std::optional<render::DistinctMutations> mutations;
  if (options.mutate) mutations.emplace(options.recipe.params, n);
  for (std::uint32_t k = 1; k <= options.count; ++k) {
    const std::uint64_t seed = randomSeed + (k - 1);  // wraps past 2^64 - 1
    render::SoundParameters params;
    if (options.random) {
      // The finish is handed in because a template or override applied afterwards could silence a
      // draw already accepted.
      params = options.audible ? render::AudibleRandomParameters(seed, n, finishDraw) : finishDraw(RandomParameters(seed));
    } else {
      params = mutations->Next(seed);
    }
    // The name holds the run's seed, not the sound's: with seed 7, sound 3 is "random-7-3" but
    // uses seed 9.
    const std::string name =
        options.ManySounds() ? kind + std::to_string(randomSeed) + "-" + std::to_string(k) + "." + Extension(options)
                             : options.output;
    add(params, seed, name);
  }
  return jobs;
}

std::string Recipe(const SoundJob& job) { return recipe::FormatRecipe(job.recipe); }

std::string StreamName(const SoundJob& job, bool inBatch) {
  return inBatch ? Recipe(job) + "\n" + job.fileName : Recipe(job);
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test for controls
    // and turn into '_'.
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe =
        byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos;
    safe += unsafe ? '_' : c;
  }
  // Windows drops trailing dots; a name of dots alone means a folder.
  if (!safe.empty() && safe.back() == '.') safe.back() = '_';
  // Leading dots would hide the file (or name a folder): each becomes '_'.
  for (char& c : safe) {
    if (c != '.') break;
    c = '_';
  }
  return safe;
}

}  // namespace kivora::cli
