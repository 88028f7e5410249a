/*
 * Renders a sound one sample at a time through the per-sample stage functions, and gives the pitch
 * factor of a single index. RenderReference validates first, builds the shared terms once, then
 * takes each index through ramp, pitch, waveform and shape to a byte.
 */
#include "render/reference.h"

#include <stdexcept>
#include <string>

#include "render/detail/stages.h"

namespace kivora::render {

namespace detail {

namespace {

// Both ends are allowed. A pitch of 12 with limits 0 and 10 reports "SoundParameters.pitch = 12 is
// outside 0..10".
void CheckRange(const char* field, int value, int low, int high) {
  if (value < low || value > high) {
    throw std::invalid_argument(std::string("SoundParameters.") + field + " = " + std::to_string(value) +
                                " is outside " + std::to_string(low) + ".." + std::to_string(high));
  }
}

}  // namespace

void CheckArguments(const SoundParameters& p, std::int32_t n) {
  CheckRange("waveform", p.waveform, 0, kWaveformCount - 1);
  CheckRange("envelope", p.envelope, 0, kEnvelopeCount - 1);
  CheckRange("pitchMode", p.pitchMode, 0, kPitchModeCount - 1);
  CheckRange("pitch", p.pitch, kMinPitch, kMaxPitch);
  CheckRange("vcfLevel", p.vcfLevel, kMinVcfLevel, kMaxVcfLevel);
  if (n < 0) throw std::invalid_argument("RenderSamples: N = " + std::to_string(n) + " is negative");
  if (n == 0) {
    throw RenderError(RenderError::Kind::DivisionByZero,
                      "division by zero: a sound of one sample (N = 0) has no ramp 5/N");
  }
}

}  // namespace detail

SampleBuffer RenderReference(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise) {
  detail::CheckArguments(params, n);
  const detail::RenderTerms t(params, n, &noise);
  // n is the last index, not the count. Widening before adding 1 avoids overflow at the largest n.
  SampleBuffer samples(static_cast<std::size_t>(n) + 1);
  for (std::int32_t i = 0;; ++i) {
    const double r = detail::Ramp(t, i);
    const double f = detail::PitchFactorAt(t, i);
    double v = detail::ShapeAt(t, detail::WaveformAt(t, i, r, f), i, f);
    // Clamping meets ToByte's precondition.
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    samples[static_cast<std::size_t>(i)] = ToByte(v);
    // Leaving before ++i keeps i from overflowing at the largest n.
    if (i == n) break;
  }
  return samples;
}

double PitchFactor(const SoundParameters& params, std::int32_t i) {
  return detail::PitchFactorAt(detail::RenderTerms(params, 1), i);
}

}  // namespace kivora::render
