// The list entries of the three lists and the nineteen sound templates: one
// table each, read by the window, the batch renderer and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::render {

extern const std::array<std::string_view, kWaveformCount> kWaveformNames;    // Combo1
extern const std::array<std::string_view, kEnvelopeCount> kEnvelopeNames;    // Combo2
extern const std::array<std::string_view, kPitchModeCount> kPitchModeNames;  // Combo3

enum class TemplateFrame { Frame2, Frame6 };

struct SoundTemplate {
  std::string_view button;   // "Command1"
  std::string_view caption;  // "三味線"
  std::string_view tooltip;
  TemplateFrame frame;
  int left;  // twips, inside the frame
  int top;
  std::int16_t waveform;
  std::int16_t envelope;
  std::int16_t pitchMode;
  bool waveVariation;
  bool bigChange;
};

inline constexpr int kTemplateButtonWidth = 855;   // twips
inline constexpr int kTemplateButtonHeight = 495;  // twips

extern const std::array<SoundTemplate, 19> kSoundTemplates;

// By caption ("木琴") or button name ("Command2"), exact match.
const SoundTemplate* FindSoundTemplate(std::string_view captionOrButton) noexcept;

// The five settings of a template, in the order the window applies them.
void ApplySoundTemplate(const SoundTemplate& tmpl, SoundParameters& params) noexcept;

// A list index from its index digits or its exact text; nullopt if neither.
std::optional<int> FindListIndex(std::string_view text, const std::string_view* names, int count) noexcept;

}  // namespace kivora::render
