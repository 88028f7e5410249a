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

// The entries of the three lists by name, in list order: the value is the
// list index that SoundParameters holds.
enum class Waveform : std::int16_t {
  Square, Saw, Sine, InvSine, Noise, SquareWave, SawWave,
  TriangleWave, PulseWave, PulseWave2, Square2, Question, Chuin, Water,
};
enum class Envelope : std::int16_t { Continue, FadeOut, FadeIn, Cos, FadeInOut };
enum class PitchMode : std::int16_t { Fixed, Square, Noise };

inline constexpr int kWaveformCount = 14;
inline constexpr int kEnvelopeCount = 5;
inline constexpr int kPitchModeCount = 3;

constexpr Waveform WaveformOf(const SoundParameters& p) noexcept { return static_cast<Waveform>(p.waveform); }
constexpr Envelope EnvelopeOf(const SoundParameters& p) noexcept { return static_cast<Envelope>(p.envelope); }
constexpr PitchMode PitchModeOf(const SoundParameters& p) noexcept { return static_cast<PitchMode>(p.pitchMode); }

// The list index of an entry, as SoundParameters and the lists hold it.
constexpr std::int16_t ListIndex(Waveform w) noexcept { return static_cast<std::int16_t>(w); }
constexpr std::int16_t ListIndex(Envelope e) noexcept { return static_cast<std::int16_t>(e); }
constexpr std::int16_t ListIndex(PitchMode m) noexcept { return static_cast<std::int16_t>(m); }
inline constexpr int kMinPitch = 70;
inline constexpr int kMaxPitch = 210;
inline constexpr int kMinVcfLevel = 1;
inline constexpr int kMaxVcfLevel = 500;

}  // namespace kivora::render
