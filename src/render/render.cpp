#include "render/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "render/stages.h"

namespace kivora::render {

namespace {

void CheckRange(const char* field, int value, int low, int high) {
  if (value < low || value > high) {
    throw std::invalid_argument(std::string("SoundParameters.") + field + " = " + std::to_string(value) +
                                " is outside " + std::to_string(low) + ".." + std::to_string(high));
  }
}

void CheckParameters(const SoundParameters& p) {
  CheckRange("waveform", p.waveform, 0, kWaveformCount - 1);
  CheckRange("envelope", p.envelope, 0, kEnvelopeCount - 1);
  CheckRange("pitchMode", p.pitchMode, 0, kPitchModeCount - 1);
  CheckRange("pitch", p.pitch, kMinPitch, kMaxPitch);
  CheckRange("vcfLevel", p.vcfLevel, kMinVcfLevel, kMaxVcfLevel);
}

// The render works through blocks of samples, stage by stage; every sample
// still sees exactly the per-sample formulas of stages.h.
constexpr int kBlockSize = 128;

struct Block {
  std::int32_t start = 0;
  int count = 0;
  std::array<double, kBlockSize> r{}, f{}, v{};
  std::array<double, kBlockSize> term1{}, term2{}, term3{}, term4{}, term5{}, term6{};

  double IF(int j) const noexcept { return (start + j) * f[j]; }
};

void WaveformBlock(const detail::RenderTerms& t, Block& b) {
  using namespace detail;
  const ConstantTerms& c = *t.constants;
  const int n = b.count;
  switch (t.params.waveform) {
    case 1:
      for (int j = 0; j < n; ++j) b.term1[j] = std::sin(PhaseX(t, b.IF(j)));
      for (int j = 0; j < n; ++j) b.term2[j] = std::sin(std::pow(2.0, b.r[j]));
      for (int j = 0; j < n; ++j) b.v[j] = 127 * DecimalRoundTrip(SawSum(c, b.term1[j], b.term2[j], b.r[j]));
      break;
    case 10:
      for (int j = 0; j < n; ++j) b.term1[j] = std::sin(PhaseY(t, b.IF(j)));
      for (int j = 0; j < n; ++j) b.term2[j] = SinPow(b.r[j], 3.0);
      for (int j = 0; j < n; ++j) b.v[j] = 127 * DecimalRoundTrip(Square2Sum(c, b.term1[j], b.term2[j]));
      break;
    case 11:
      for (int j = 0; j < n; ++j) b.term1[j] = std::sin(PhaseY(t, b.IF(j)));
      for (int j = 0; j < n; ++j) b.term2[j] = SinPow(b.r[j], 7.0);
      for (int j = 0; j < n; ++j) b.term3[j] = SinPow(b.r[j], 2.0);
      for (int j = 0; j < n; ++j) b.term4[j] = SinPow(b.r[j], 3.0);
      for (int j = 0; j < n; ++j) {
        b.v[j] = 127 * DecimalRoundTrip(QuestionSum(c, b.term1[j], b.term2[j], b.term3[j], b.term4[j]));
      }
      break;
    case 12:
    case 13: {
      const double sixthFactor = t.params.waveform == 13 ? 10 : 1;
      for (int j = 0; j < n; ++j) b.term1[j] = std::sin(PhaseY(t, b.IF(j)));
      for (int j = 0; j < n; ++j) b.term2[j] = SinPow(b.r[j], 3.0);
      for (int j = 0; j < n; ++j) b.term3[j] = SinPow(b.r[j], 5.0);
      for (int j = 0; j < n; ++j) b.term4[j] = SinPow(b.r[j], 7.0);
      for (int j = 0; j < n; ++j) b.term5[j] = SinPow(b.r[j], 2.0);
      for (int j = 0; j < n; ++j) b.term6[j] = SinLnGlide(b.r[j]);
      for (int j = 0; j < n; ++j) {
        b.v[j] = 127 * DecimalRoundTrip(GlideSum(b.term1[j], b.term2[j], b.term3[j], b.term4[j], b.term5[j],
                                                 b.term6[j], b.r[j], sixthFactor));
      }
      break;
    }
    default:
      for (int j = 0; j < n; ++j) b.v[j] = WaveformAt(t, b.start + j, b.r[j], b.f[j]);
      break;
  }
}

}  // namespace

SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n) {
  CheckParameters(params);
  if (n < 0) throw std::invalid_argument("RenderSamples: N = " + std::to_string(n) + " is negative");
  if (n == 0) {
    throw RenderError(RenderError::Kind::DivisionByZero,
                      "division by zero: a sound of one sample (N = 0) has no ramp 5/N");
  }
  const detail::RenderTerms terms(params, n);
  SampleBuffer samples(static_cast<std::size_t>(n) + 1);
  Block block;
  for (std::int64_t start = 0; start <= n; start += kBlockSize) {
    block.start = static_cast<std::int32_t>(start);
    block.count = static_cast<int>(std::min<std::int64_t>(kBlockSize, n + 1 - start));
    for (int j = 0; j < block.count; ++j) {
      block.r[j] = detail::Ramp(terms, block.start + j);
      block.f[j] = detail::PitchFactorAt(terms, block.start + j);
    }
    WaveformBlock(terms, block);
    for (int j = 0; j < block.count; ++j) {
      double v = detail::ShapeAt(terms, block.v[j], block.start + j, block.f[j]);
      if (v < 0) v = 0;
      if (v > 255) v = 255;
      samples[static_cast<std::size_t>(start + j)] = ToByte(v);
    }
  }
  return samples;
}

double PitchFactor(const SoundParameters& params, std::int32_t i) {
  return detail::PitchFactorAt(detail::RenderTerms(params, 1), i);
}

}  // namespace kivora::render
