#include "sound_set.h"

#include "recipe/recipe.h"
#include "render/catalog.h"

namespace kivora::cli {

namespace {

std::string Extension(const RenderOptions& options) {
  return options.raw ? "u8" : std::string(ContainerExtension(options.container));
}

}  // namespace

std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed) {
  std::vector<SoundJob> jobs;
  if (options.allTemplates) {
    for (const render::SoundTemplate& t : render::kSoundTemplates) {
      render::SoundParameters base;
      render::ApplySoundTemplate(t, base);
      jobs.push_back({options.overrides.ApplyTo(base), options.seed,
                      SafeFileName(std::string(t.button) + "-" + std::string(t.caption) + "." + Extension(options))});
    }
    return jobs;
  }
  if (!options.random) {
    jobs.push_back({options.params, options.seed, options.output});
    return jobs;
  }
  for (std::uint32_t k = 1; k <= options.count; ++k) {
    const std::uint64_t seed = randomSeed + (k - 1);  // wraps past 2^64 - 1
    render::SoundParameters params = RandomParameters(seed);
    if (options.soundTemplate != nullptr) render::ApplySoundTemplate(*options.soundTemplate, params);
    const std::string name = options.ManySounds() ? "random-" + std::to_string(randomSeed) + "-" + std::to_string(k) +
                                                        "." + Extension(options)
                                                  : options.output;
    jobs.push_back({options.overrides.ApplyTo(params), seed, name});
  }
  return jobs;
}

std::string Recipe(const SoundJob& job) {
  recipe::Recipe sound;
  sound.params = job.params;
  sound.seed = job.noiseSeed;
  return recipe::FormatRecipe(sound);
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe =
        byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos;
    safe += unsafe ? '_' : c;
  }
  // Windows drops trailing dots; a name of dots alone means a folder.
  if (!safe.empty() && safe.back() == '.') safe.back() = '_';
  return safe;
}

}  // namespace kivora::cli
