/*
 * Measures a mono signal's integrated loudness and true peak, and works out the linear gain that
 * brings it to a target without lifting the peak over a ceiling. GainForLoudness relies on
 * Measure, which runs one libebur128 meter for loudness and calls TruePeak for a second meter and
 * a libsoxr upsampling. The gain is only computed here; applying it is left to the caller. Library
 * failures surface as exceptions, while silence is an ordinary result.
 */
#include "mastering/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mastering/codec_libraries.h"

namespace kivora::mastering {

namespace {

struct StateCloser {
  // Looking up the table cannot throw here, although the accessor may: a state exists only after
  // the library has loaded.
  void operator()(ebur128_state* state) const noexcept { EbuR128().destroy(&state); }
};
using State = std::unique_ptr<ebur128_state, StateCloser>;

State OpenMeter(int rate, int channels, int mode) {
  State state(EbuR128().init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), mode));
  if (!state) throw std::runtime_error("libebur128 cannot measure " + std::to_string(rate) + " Hz");
  return state;
}

void Check(int error, const char* what) {
  if (error != EBUR128_SUCCESS) throw std::runtime_error(std::string("libebur128 failed to ") + what);
}

// Feeds the mono signal to every channel, in slices so the interleaved copy
// stays small.
void Feed(ebur128_state* state, std::span<const float> mono, int channels, std::size_t totalFrames) {
  // A total of 10000 frames goes in as 4096, 4096 and 1808. Frames past the end of `mono` are fed
  // as zeros, which is how Measure pads a short sound.
  constexpr std::size_t kSlice = 4096;
  const auto width = static_cast<std::size_t>(channels);
  std::vector<float> frames(kSlice * width);
  for (std::size_t start = 0; start < totalFrames; start += kSlice) {
    const std::size_t count = std::min(kSlice, totalFrames - start);
    for (std::size_t k = 0; k < count; ++k) {
      const float x = start + k < mono.size() ? mono[start + k] : 0.0f;
      std::fill_n(frames.begin() + static_cast<std::ptrdiff_t>(k * width), width, x);
    }
    Check(EbuR128().add_frames_float(state, frames.data(), count), "take the samples");
  }
}

double ResampledPeak(std::span<const float> mono, int rate) {
  // Rounds up to reach at least 384000 Hz, and never less than doubles: 48000 Hz gives 8, 44100 Hz
  // gives 9 (396900 Hz), 384000 Hz gives 2.
  const int factor = std::max(2, (384000 + rate - 1) / rate);
  std::vector<float> up(mono.size() * static_cast<std::size_t>(factor) + 64);
  const soxr_io_spec_t io = Soxr().io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = Soxr().quality_spec(SOXR_VHQ, 0);
  std::size_t done = 0;
  const soxr_error_t error = Soxr().oneshot(static_cast<double>(rate), static_cast<double>(rate) * factor, 1,
                                          mono.data(), mono.size(), nullptr, up.data(), up.size(), &done, &io,
                                          &quality, nullptr);
  if (error != nullptr) throw std::runtime_error(std::string("resampling for the true peak failed: ") + error);
  double peak = 0.0;
  // Only the first `done` values were written by the resampler; the buffer is larger than the
  // expected output.
  for (std::size_t k = 0; k < done; ++k) peak = std::max(peak, std::fabs(static_cast<double>(up[k])));
  return peak;
}

double Decibels(double linear) { return 20.0 * std::log10(linear); }

}  // namespace

double TruePeak(std::span<const float> mono, int rate) {
  if (mono.empty()) return 0.0;
  // One channel is enough for the peak, because Feed would put the same samples in each.
  State state = OpenMeter(rate, 1, EBUR128_MODE_TRUE_PEAK);
  Feed(state.get(), mono, 1, mono.size());
  double peak = 0.0;
  Check(EbuR128().true_peak(state.get(), 0, &peak), "measure the true peak");
  // The two methods interpolate differently, so the higher estimate is kept.
  return std::max(peak, ResampledPeak(mono, rate));
}

Measurement Measure(std::span<const float> mono, int rate, int channels) {
  // The channel count matters for loudness: the same signal in two channels measures about 3 dB
  // louder than in one.
  State state = OpenMeter(rate, channels, EBUR128_MODE_I);
  // Rounded up so that a very short sound, once padded, still fills a whole gating block; with
  // less the meter has nothing to integrate.
  const auto block = static_cast<std::size_t>(std::ceil(kGatingBlockSeconds * rate));
  Feed(state.get(), mono, channels, std::max(mono.size(), block));
  Measurement m;
  Check(EbuR128().loudness_global(state.get(), &m.integratedLufs), "measure the loudness");
  if (!std::isfinite(m.integratedLufs)) m.integratedLufs = -std::numeric_limits<double>::infinity();
  m.truePeak = TruePeak(mono, rate);
  return m;
}

LoudnessGain GainForLoudness(std::span<const float> mono, int rate, int channels, double targetLufs,
                             double ceilingDbtp) {
  const Measurement m = Measure(mono, rate, channels);
  LoudnessGain gain;
  gain.measuredLufs = m.integratedLufs;
  // Leaves before the logarithm of a zero peak and before an infinite gain could arise; `factor`
  // keeps its default.
  if (!std::isfinite(m.integratedLufs) || m.truePeak == 0.0) {
    gain.silent = true;
    gain.reachedLufs = m.integratedLufs;
    return gain;
  }
  double decibels = targetLufs - m.integratedLufs;
  // At -20 LUFS with a peak of 0.5 (-6.02 dB), a target of -14 asks for 6 dB, but a ceiling of -1
  // leaves 5.02. The factor becomes about 1.78 and the loudness reached -14.98. The room is
  // negative when the peak is already over the ceiling, which turns the gain into a cut.
  const double ceilingRoom = ceilingDbtp - Decibels(m.truePeak);
  if (ceilingRoom < decibels) {
    decibels = ceilingRoom;
    gain.heldByCeiling = true;
  }
  gain.factor = std::pow(10.0, decibels / 20.0);
  gain.reachedLufs = m.integratedLufs + decibels;
  return gain;
}

}  // namespace kivora::mastering
