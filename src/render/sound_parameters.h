// The snapshot of the window's sound controls that one render reads.
#pragma once

#include <cstdint>

namespace kivora::render {

struct SoundParameters {
  std::int16_t waveform = 0;   // Combo1 index, 0..13
  std::int16_t envelope = 0;   // Combo2 index, 0..4
  std::int16_t pitchMode = 0;  // Combo3 index, 0..2
  bool waveVariation = false;  // Check1
  bool bigChange = false;      // Check2
  bool bpo = false;            // Check3
  bool vcf = false;            // Check4
  bool resonance = false;      // Check5
  std::int16_t pitch = 70;     // HScroll1, P, 70..210
  std::int16_t vcfLevel = 50;  // HScroll2, C, 1..500

  friend bool operator==(const SoundParameters&, const SoundParameters&) = default;
};

inline constexpr int kWaveformCount = 14;
inline constexpr int kEnvelopeCount = 5;
inline constexpr int kPitchModeCount = 3;
inline constexpr int kMinPitch = 70;
inline constexpr int kMaxPitch = 210;
inline constexpr int kMinVcfLevel = 1;
inline constexpr int kMaxVcfLevel = 500;

}  // namespace kivora::render
