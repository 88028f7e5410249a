// The list entries of the three lists, the captions of the five switches and
// the nineteen sound templates: one table each, read by the window, the batch
// renderer and the tests. Where the window puts them is the window's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::render {

// A list entry: its text as the window shows it, and a name a game
// developer can type (lower case ASCII words joined by '-').
struct ListEntry {
  std::string_view text;
  std::string_view ascii;
};

// The three lists, in list order, from the render's one row per entry.
extern const std::array<ListEntry, kWaveformCount> kWaveforms;    // Combo1
extern const std::array<ListEntry, kEnvelopeCount> kEnvelopes;    // Combo2
extern const std::array<ListEntry, kPitchModeCount> kPitchModes;  // Combo3

// Their texts alone.
extern const std::array<std::string_view, kWaveformCount> kWaveformNames;
extern const std::array<std::string_view, kEnvelopeCount> kEnvelopeNames;
extern const std::array<std::string_view, kPitchModeCount> kPitchModeNames;

// Check1..Check5, in the order of their SoundParameters fields.
inline constexpr std::array<std::string_view, 5> kSwitchCaptions = {
    "波形変動", "大変化", "b.po", "VCF", "Resonance",
};

struct SoundTemplate {
  std::string_view button;   // "Command1"
  std::string_view caption;  // "三味線"
  std::string_view ascii;    // "shamisen"
  std::string_view tooltip;
  std::int16_t waveform;
  std::int16_t envelope;
  std::int16_t pitchMode;
  bool waveVariation;
  bool bigChange;
};

extern const std::array<SoundTemplate, 19> kSoundTemplates;

// By caption ("木琴") or button name ("Command2"), exact match.
const SoundTemplate* FindSoundTemplate(std::string_view captionOrButton) noexcept;

// The five settings of a template, in the order the window applies them.
void ApplySoundTemplate(const SoundTemplate& tmpl, SoundParameters& params) noexcept;

// A list index from its index digits or its exact text; nullopt if neither.
std::optional<int> FindListIndex(std::string_view text, const std::string_view* names, int count) noexcept;

}  // namespace kivora::render
