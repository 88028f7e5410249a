// Loudness as EBU R128 / ITU-R BS.1770 measures it (libebur128), the true
// peak, and the gain that brings a sound to a target under a ceiling. The
// signal is the export path's mono sound, which the file repeats on every
// channel; it is measured as those channels, with libebur128's default
// channel map, as a meter reading the file would.
#pragma once

#include <cstddef>
#include <span>

namespace kivora::mastering {

// The shortest stretch BS.1770 measures: a sound shorter than one gating
// block is measured with silence after it up to this length, so it gets the
// loudness its energy has over one block.
inline constexpr double kGatingBlockSeconds = 0.4;

struct Measurement {
  double integratedLufs = 0.0;  // -inf for silence
  double truePeak = 0.0;        // linear, of one channel
};

// Throws std::runtime_error when libebur128 or the resampler fails.
Measurement Measure(std::span<const float> mono, int rate, int channels);

// The true peak: the larger of libebur128's (four times oversampled below
// 96 kHz) and the peak of the signal resampled by libsoxr to at least
// 384 kHz, so a meter with another interpolator does not read more.
double TruePeak(std::span<const float> mono, int rate);

struct LoudnessGain {
  double factor = 1.0;           // linear gain to apply
  double measuredLufs = 0.0;     // before the gain
  bool silent = false;           // nothing to measure: factor 1
  bool heldByCeiling = false;    // the ceiling kept the sound below the target
  double reachedLufs = 0.0;      // after the gain
};

// The gain that makes the sound measure `targetLufs`, lowered until its
// true peak is at or under `ceilingDbtp`.
LoudnessGain GainForLoudness(std::span<const float> mono, int rate, int channels, double targetLufs,
                             double ceilingDbtp);

}  // namespace kivora::mastering
