/*
 * Turns the run's options into a list of jobs, each with settings, a noise seed and a file name.
 * ExpandSounds takes one of three routes: all templates, random draws, or the single sound asked
 * for. Random settings come from RandomParameters, which depends on its seed alone, so a job can
 * be made again from that number. Recipe writes a job's settings and seed back as options, and
 * SafeFileName cleans the names built for templates.
 */
#include "sound_set.h"

#include <limits>

#include "recipe/recipe.h"
#include "render/catalog.h"
#include "render/split_mix64.h"

namespace kivora::cli {

namespace {

// SplitMix64 from seed ^ a constant: a stream apart from the noise
// generator's, which starts from the seed itself.
class SettingDraws {
 public:
  explicit SettingDraws(std::uint64_t seed) : draws_(seed ^ 0x52414E444F4D5345ULL) {}

  // Evenly in [0, count): draws past the last whole multiple of count are
  // drawn again, so no value is favoured.
  std::uint64_t Below(std::uint64_t count) {
    // For a count of 10 the limit ends in 610 and the top six values, ending in 610 to 615, are
    // drawn again. `count` must not be 0.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % count;
    for (;;) {
      const std::uint64_t value = draws_.Next();
      if (value < limit) return value % count;
    }
  }

 private:
  render::SplitMix64 draws_;
};

// Both ends are included: -2 to 2 asks for Below(5) and shifts 0..4 down by 2. `high` must not be
// less than `low`.
std::int16_t Between(SettingDraws& draws, int low, int high) {
  return static_cast<std::int16_t>(low + static_cast<int>(draws.Below(static_cast<std::uint64_t>(high - low + 1))));
}

std::string Extension(const RenderOptions& options) {
  return options.raw ? "u8" : std::string(ContainerExtension(options.container));
}

}  // namespace

// The order of the draws is part of what a seed means: never change it.
render::NoiseGenerator NoiseFor(const SoundJob& job) {
  return job.noiseSeed ? render::NoiseGenerator(*job.noiseSeed) : render::NoiseGenerator();
}

// All settings come from one stream, so adding, removing or moving a draw changes every setting
// after it for the same seed. Changing a range changes what the same draw means.
render::SoundParameters RandomParameters(std::uint64_t seed) {
  SettingDraws draws(seed);
  render::SoundParameters p;
  p.waveform = Between(draws, 0, render::kWaveformCount - 1);
  p.envelope = Between(draws, 0, render::kEnvelopeCount - 1);
  p.pitchMode = Between(draws, 0, render::kPitchModeCount - 1);
  p.waveVariation = draws.Below(2) == 1;
  p.bigChange = draws.Below(2) == 1;
  p.bpo = draws.Below(2) == 1;
  p.vcf = draws.Below(2) == 1;
  p.resonance = draws.Below(2) == 1;
  p.pitch = Between(draws, render::kMinPitch, render::kMaxPitch);
  p.vcfLevel = Between(draws, render::kMinVcfLevel, render::kMaxVcfLevel);
  return p;
}

std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed) {
  std::vector<SoundJob> jobs;
  if (options.allTemplates) {
    for (const render::SoundTemplate& t : render::kSoundTemplates) {
      // Fresh for each template, so settings one template leaves alone do not carry over from the
      // one before.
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
    // With a start of 7, sound 3 uses seed 9 for both its settings and its noise, yet its name
    // keeps the start: random-7-3.
    const std::uint64_t seed = randomSeed + (k - 1);  // wraps past 2^64 - 1
    render::SoundParameters params = RandomParameters(seed);
    // The template is laid over settings already drawn, so it does not shift the draws. The
    // overrides go on last and win over both.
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
    // Tested as an unsigned byte because a signed char would make UTF-8 bytes negative and thus
    // below 0x20. Bytes from 0x80 up are kept, so non-ASCII captions survive.
    const bool unsafe =
        byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos;
    safe += unsafe ? '_' : c;
  }
  // Windows drops trailing dots; a name of dots alone means a folder.
  if (!safe.empty() && safe.back() == '.') safe.back() = '_';
  return safe;
}

}  // namespace kivora::cli
