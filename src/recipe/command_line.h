// What an option line sets: a recipe (one sound's settings, its noise seed
// and its export format) and, for kivora-render, the rest of the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "recipe/values.h"
#include "render/catalog.h"
#include "render/sound_parameters.h"

namespace kivora::recipe {

enum class Command { Render, List, Help, Version };

// Settings given as options, applied over a template's settings, and those
// over a random draw, whatever the order of the options.
struct SettingOverrides {
  std::optional<std::int16_t> waveform, envelope, pitchMode, pitch, vcfLevel;
  bool waveVariation = false, bigChange = false, bpo = false, vcf = false, resonance = false;

  render::SoundParameters ApplyTo(render::SoundParameters base) const;
};

// What a game's build asks of the converted sound, after --gain and the
// resampler and before it is quantised: each needs --format.
struct Finish {
  bool removeDc = false;
  std::optional<Duration> length;    // the file's length
  std::optional<Duration> fade;      // the fade-out of a cut (default kDefaultFade)
  std::optional<Decibels> loudness;  // integrated, LUFS
  std::optional<Decibels> truePeak;  // ceiling, dBTP (default kDefaultTruePeak with loudness)
  std::optional<Decibels> trim;      // the tail below this many dBFS is cut

  bool Any() const noexcept { return removeDc || length || fade || loudness || truePeak || trim; }
  friend bool operator==(const Finish&, const Finish&) = default;
};
inline constexpr Duration kDefaultFade{5000};
inline constexpr Decibels kDefaultTruePeak{-100};
inline constexpr Decibels kDefaultTrim{-6000};

// One sound: what the window's copy gives, a --describe line holds and the
// browser page renders.
struct Recipe {
  const render::SoundTemplate* soundTemplate = nullptr;
  SettingOverrides overrides;
  render::SoundParameters params;     // the template, then the overrides
  std::optional<std::uint64_t> seed;  // the "Noise" generator's
  std::optional<OutputFormat> format;
  std::optional<Container> container;
  std::optional<Decibels> gain;  // before resampling
  std::optional<Decibels> norm;  // the peak after resampling, in dBFS
  Finish finish;

  // Sets params from the template and the overrides.
  void Resolve();
};

// Everything kivora-render's command line gives, before the run checks how
// the options combine.
struct CommandLine {
  Command command = Command::Render;
  Recipe recipe;
  std::optional<std::filesystem::path> wavTemplate;
  std::optional<std::string> output;
  std::optional<std::uint32_t> count;
  bool raw = false;
  bool allTemplates = false;
  bool random = false;
  bool mutate = false;
  bool describe = false;
  std::optional<std::string> recipes;  // --recipes FILE, "-" for standard input
  bool asciiNames = false;             // --names ascii
  bool quiet = false;
  bool audible = false;                // --audible: no silent draw
  std::optional<std::string> sprite;   // --sprite FILE.json
  std::optional<Duration> spriteGap;   // --sprite-gap MS
};

}  // namespace kivora::recipe
