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

inline constexpr std::array<ListEntry, kWaveformCount> kWaveforms = {{  // Combo1
    {"Square", "square"},
    {"Saw", "saw"},
    {"Sine", "sine"},
    {"Inv Sine", "inv-sine"},
    {"Noise", "noise"},
    {"SQUARE WAVE", "square-wave"},
    {"SAW WAVE", "saw-wave"},
    {"TRIANGLE WAVE", "triangle-wave"},
    {"PULSE WAVE", "pulse-wave"},
    {"PULSE WAVE 2", "pulse-wave-2"},
    {"Square 2", "square-2"},
    {"???", "mystery"},
    {"チュイーン(?)", "chuin"},
    {"Water", "water"},
}};

inline constexpr std::array<ListEntry, kEnvelopeCount> kEnvelopes = {{  // Combo2
    {"続く", "sustain"},
    {"フェードアウト", "fade-out"},
    {"フェードイン", "fade-in"},
    {"Cos", "cos"},
    {"フェード イン/アウト", "fade-in-out"},
}};

inline constexpr std::array<ListEntry, kPitchModeCount> kPitchModes = {{  // Combo3
    {"周波数固定", "fixed"},
    {"周波数SQUARE変動", "square-trill"},
    {"ノイズ", "noise"},
}};

template <std::size_t Count>
constexpr std::array<std::string_view, Count> TextsOf(const std::array<ListEntry, Count>& entries) {
  std::array<std::string_view, Count> texts{};
  for (std::size_t k = 0; k < Count; ++k) texts[k] = entries[k].text;
  return texts;
}

// The texts of the three lists, in their order.
inline constexpr std::array<std::string_view, kWaveformCount> kWaveformNames = TextsOf(kWaveforms);
inline constexpr std::array<std::string_view, kEnvelopeCount> kEnvelopeNames = TextsOf(kEnvelopes);
inline constexpr std::array<std::string_view, kPitchModeCount> kPitchModeNames = TextsOf(kPitchModes);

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
