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
  bool describe = false;
  bool quiet = false;
};

}  // namespace kivora::recipe
