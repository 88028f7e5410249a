// The module's resampler on pure tones: what it keeps, within -90 dB of the
// ideal tone at the new rate, and what it removes, anything above the lower
// rate's half; and the frame counts kivora-render's conversion gives.
#include "sound/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace kivora::sound {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Tone(double hertz, std::uint32_t rate, std::size_t frames, double amplitude = 0.5) {
  std::vector<float> tone(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    tone[k] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hertz * static_cast<double>(k) / rate));
  }
  return tone;
}

// Decibels of `power` over the power of a sine of `amplitude`.
double Decibels(double power, double amplitude) { return 10.0 * std::log10(power / (amplitude * amplitude / 2.0)); }

struct RateCase {
  std::uint32_t from;
  std::uint32_t to;
  double hertz;
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.from << " -> " << c.to << " Hz, tone " << c.hertz; }
};

// The frames away from the ends, where the silence around the signal rings.
struct Middle {
  std::size_t begin;
  std::size_t end;
};

Middle MiddleOf(std::size_t frames) { return {frames / 20, frames - frames / 20}; }

class KeptTone : public ::testing::TestWithParam<RateCase> {};

TEST_P(KeptTone, IsTheToneAtTheNewRateWithin90Decibels) {
  const RateCase& c = GetParam();
  const double amplitude = 0.5;
  const std::vector<float> out = Resample(Tone(c.hertz, c.from, c.from), c.from, c.to);
  ASSERT_EQ(out.size(), c.to);
  const std::vector<float> ideal = Tone(c.hertz, c.to, c.to, amplitude);
  const Middle middle = MiddleOf(out.size());
  double error = 0.0;
  for (std::size_t k = middle.begin; k < middle.end; ++k) {
    const double e = static_cast<double>(out[k]) - ideal[k];
    error += e * e;
  }
  const double noise = Decibels(error / static_cast<double>(middle.end - middle.begin), amplitude);
  EXPECT_LT(noise, -90.0);
}

// Up to 0.45 of the lower rate; straight-line interpolation misses the
// upper ones by 10 to 30 dB.
INSTANTIATE_TEST_SUITE_P(Rates, KeptTone,
                         ::testing::Values(RateCase{11025, 48000, 1000}, RateCase{11025, 48000, 4960},
                                           RateCase{11025, 44100, 3000}, RateCase{11025, 22050, 4500},
                                           RateCase{11025, 192000, 4900}, RateCase{11025, 96000, 220},
                                           RateCase{11025, 11026, 2000}, RateCase{11025, 8000, 3590},
                                           RateCase{11025, 8000, 50}, RateCase{48000, 11025, 4000},
                                           RateCase{44100, 8000, 3000}));

class RemovedTone : public ::testing::TestWithParam<RateCase> {};

TEST_P(RemovedTone, LeavesLessThanMinus90Decibels) {
  const RateCase& c = GetParam();
  const double amplitude = 0.5;
  const std::vector<float> out = Resample(Tone(c.hertz, c.from, c.from, amplitude), c.from, c.to);
  const Middle middle = MiddleOf(out.size());
  double power = 0.0;
  for (std::size_t k = middle.begin; k < middle.end; ++k) power += static_cast<double>(out[k]) * out[k];
  EXPECT_LT(Decibels(power / static_cast<double>(middle.end - middle.begin), amplitude), -90.0);
}

// Tones above half the new rate, which a decimator folds back at full level.
INSTANTIATE_TEST_SUITE_P(Rates, RemovedTone,
                         ::testing::Values(RateCase{11025, 8000, 4100}, RateCase{11025, 8000, 5400},
                                           RateCase{48000, 11025, 5600}, RateCase{48000, 11025, 20000},
                                           RateCase{192000, 8000, 9000}));

struct LengthCase {
  std::size_t frames;
  std::uint32_t from;
  std::uint32_t to;
  std::size_t expected;
  friend void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.frames << " frames, " << c.from << " -> " << c.to;
  }
};

class ResampledLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ResampledLength, RoundsToNearest) {
  const LengthCase& c = GetParam();
  EXPECT_EQ(ResampledFrames(c.frames, c.from, c.to), c.expected);
  EXPECT_EQ(Resample(std::vector<float>(c.frames, 0.25f), c.from, c.to).size(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ResampledLength,
                         ::testing::Values(LengthCase{11025, 11025, 48000, 48000}, LengthCase{11025, 11025, 8000, 8000},
                                           LengthCase{10000, 22050, 8000, 3628}, LengthCase{1, 11025, 192000, 17},
                                           LengthCase{3, 2, 3, 5}, LengthCase{0, 11025, 48000, 0},
                                           LengthCase{11025, 11025, 192000, 192000}));

TEST(Resample, SameRateGivesTheSamples) {
  const std::vector<float> tone = Tone(1234.5, 11025, 300);
  EXPECT_EQ(Resample(tone, 11025, 11025), tone);
}

TEST(Resample, KeepsTheLevelOfASteadySignal) {
  // Past the ringing of its edges, the level itself: the filter's gain at
  // no frequency is one.
  for (const std::uint32_t to : {8000u, 44100u, 48000u, 192000u}) {
    const std::vector<float> out = Resample(std::vector<float>(11025, -0.75f), 11025, to);
    const Middle middle = MiddleOf(out.size());
    for (std::size_t k = middle.begin; k < middle.end; ++k) ASSERT_NEAR(out[k], -0.75f, 2e-5f) << to << " Hz, frame " << k;
  }
}

}  // namespace
}  // namespace kivora::sound
