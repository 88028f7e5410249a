/*
 * Checks loudness and true-peak measurement, and the gain derived from them, on sines whose
 * readings follow from their amplitude. Sine makes the tone and Measure or TruePeak reads it. For
 * the gain tests, GainForLoudness proposes a factor, Scaled applies it to a copy, and a second
 * Measure confirms that the promised loudness and ceiling hold.
 */
#include "mastering/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace kivora::mastering {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Sine(int rate, double seconds, double amplitude, double hz, double phase = 0.0) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(n) / rate + phase));
  }
  return s;
}

std::vector<float> Scaled(std::vector<float> s, double factor) {
  for (float& x : s) x = static_cast<float>(x * factor);
  return s;
}

// Converts an amplitude ratio, not a power ratio, to decibels: 0.5 gives about -6.02 and 0.1 gives
// -20.
double Db(double linear) { return 20 * std::log10(linear); }

struct ToneCase {
  std::string name;
  int rate;
  double seconds;
  double amplitude;
  int channels;
  double expectedLufs;
};

class MeasureTest : public ::testing::TestWithParam<ToneCase> {};

// BS.1770's reference: a 997 Hz sine at full scale in one channel reads
// -3.01 LUFS; every copied channel of weight 1 adds 3.01 dB.
TEST_P(MeasureTest, ReadsTheReferenceTone) {
  const ToneCase& c = GetParam();
  // The signal is a single channel; the channel count says how many copies of it are to be heard.
  // Amplitude 0.1 thus reads -20 - 3.01 = -23.01 in mono and 3.01 more, -20, in stereo.
  const Measurement m = Measure(Sine(c.rate, c.seconds, c.amplitude, 997.0), c.rate, c.channels);
  EXPECT_NEAR(m.integratedLufs, c.expectedLufs, 0.1);
  // Its abrupt ends ring a little above the tone in any reconstruction.
  EXPECT_NEAR(m.truePeak, c.amplitude, c.amplitude * 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, MeasureTest,
    ::testing::Values(ToneCase{"FullScaleMono48000", 48000, 3.0, 1.0, 1, -3.01},
                      ToneCase{"Minus20Mono44100", 44100, 2.0, 0.1, 1, -23.01},
                      ToneCase{"Minus20Stereo44100", 44100, 2.0, 0.1, 2, -20.0},
                      // Shorter than one gating block: measured over one block
                      // with silence after it, so half the energy (-3.01 dB).
                      ToneCase{"ShortMono48000", 48000, 0.2, 0.5, 1, Db(0.5) - 3.01 - 3.01}),
    test_support::CaseName{});

TEST(Measure, SilenceHasNoLoudness) {
  const Measurement m = Measure(std::vector<float>(48000, 0.0f), 48000, 2);
  // Zero energy has no finite logarithm, so the reading is negative infinity rather than some very
  // low number.
  EXPECT_TRUE(std::isinf(m.integratedLufs) && m.integratedLufs < 0);
  EXPECT_EQ(m.truePeak, 0.0);
}

TEST(TruePeak, SeesThePeakBetweenSamples) {
  // A quarter of the rate at 45 degrees: every sample at 0.5 / sqrt(2), the
  // wave itself at 0.5 (faded in and out, so its ends add no overshoot).
  std::vector<float> s = Sine(48000, 0.5, 0.5, 12000.0, kPi / 4);
  // 2400 frames are 50 ms at each end, a tenth of the 24000-frame signal, which leaves a long
  // middle at full level for the peak.
  const std::size_t fade = 2400;
  for (std::size_t n = 0; n < fade; ++n) {
    const auto gain = static_cast<float>(static_cast<double>(n) / fade);
    s[n] *= gain;
    s[s.size() - 1 - n] *= gain;
  }
  const float samplePeak = *std::max_element(s.begin(), s.end());
  // Shows that the samples alone top out near 0.354, so the 0.5 expected below can only come from
  // interpolating between them.
  ASSERT_NEAR(samplePeak, 0.5 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(TruePeak(s, 48000), 0.5, 0.005);
}

struct GainCase {
  std::string name;
  double amplitude;
  int channels;
  double target;
  double ceiling;
  bool held;
};

class GainForLoudnessTest : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainForLoudnessTest, ReachesTheTargetUnderTheCeiling) {
  const GainCase& c = GetParam();
  constexpr int kRate = 44100;
  const std::vector<float> tone = Sine(kRate, 1.5, c.amplitude, 440.0);
  const LoudnessGain gain = GainForLoudness(tone, kRate, c.channels, c.target, c.ceiling);
  ASSERT_FALSE(gain.silent);
  EXPECT_EQ(gain.heldByCeiling, c.held);
  const std::vector<float> after = Scaled(tone, gain.factor);
  const Measurement m = Measure(after, kRate, c.channels);
  // The loudness predicted in reachedLufs has to match a fresh measurement of the scaled tone,
  // whether or not the ceiling intervened.
  EXPECT_NEAR(m.integratedLufs, gain.reachedLufs, 0.05);
  EXPECT_LE(Db(m.truePeak), c.ceiling + 1e-6);
  if (c.held) {
    EXPECT_LT(gain.reachedLufs, c.target);
  } else {
    EXPECT_NEAR(m.integratedLufs, c.target, 0.05);
  }
}

// Amplitude 0.2 peaks near -14 dB. In CeilingHolds the -1 ceiling allows about 13 dB of gain, less
// than -2 LUFS needs. In LowCeiling the -18 ceiling forces about 4 dB of reduction, which lands
// below the -16 target.
INSTANTIATE_TEST_SUITE_P(Targets, GainForLoudnessTest,
                         ::testing::Values(GainCase{"QuietUpMono", 0.05, 1, -18.0, -1.0, false},
                                           GainCase{"LoudDownStereo", 0.9, 2, -23.0, -1.0, false},
                                           GainCase{"CeilingHolds", 0.2, 1, -2.0, -1.0, true},
                                           GainCase{"LowCeiling", 0.2, 2, -16.0, -18.0, true}),
                         test_support::CaseName{});

TEST(GainForLoudness, SilenceIsLeftAlone) {
  const LoudnessGain gain = GainForLoudness(std::vector<float>(44100, 0.0f), 44100, 1, -18.0, -1.0);
  EXPECT_TRUE(gain.silent);
  // No finite gain lifts silence to a target, so the factor stays neutral and callers can still
  // multiply by it.
  EXPECT_EQ(gain.factor, 1.0);
}

}  // namespace
}  // namespace kivora::mastering
