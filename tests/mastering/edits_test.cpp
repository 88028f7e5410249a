/*
 * Checks the edits that change a float signal in place: removing a DC offset, cutting or padding
 * to a length, and trimming a quiet tail, along with the milliseconds-to-frames conversion. Each
 * test builds a synthetic signal whose result can be worked out by hand, edits it, then compares
 * its size and single frames with that result. The parameterised suites run one body over a table
 * of cases.
 */
#include "mastering/edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace kivora::mastering {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A tone with a DC offset that starts at once, as the render's sounds do,
// fading linearly when `fades` (an envelope's end) or holding to the end.
std::vector<float> OffsetTone(int rate, double seconds, double offset, double amplitude, double hz, bool fades) {
  // The product is cut down to whole frames: 0.05 s at 11025 Hz is 551.25, so 551 frames.
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<float> signal(count);
  for (std::size_t n = 0; n < count; ++n) {
    // The fade runs from 1 at frame 0 to 1/count at the last frame, which about halves the mean:
    // an offset of -0.59 averages near -0.3.
    const double level = fades ? 1.0 - static_cast<double>(n) / static_cast<double>(count) : 1.0;
    signal[n] = static_cast<float>(level * (offset + amplitude * std::sin(2 * kPi * hz * static_cast<double>(n) / rate)));
  }
  return signal;
}

double Mean(const std::vector<float>& s) {
  return std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
}

struct DcCase {
  std::string name;
  int rate;
  double seconds;
  double offset;
  bool fades;
};

class RemoveDcTest : public ::testing::TestWithParam<DcCase> {};

TEST_P(RemoveDcTest, LeavesNoMeanWhateverTheLength) {
  const DcCase& c = GetParam();
  std::vector<float> signal = OffsetTone(c.rate, c.seconds, c.offset, 0.2, 330.0, c.fades);
  // Without a clear mean beforehand, the check after RemoveDc would pass even if the call did
  // nothing.
  ASSERT_GT(std::fabs(Mean(signal)), 0.1);
  RemoveDc(signal, c.rate);
  // The 50 ms case holds 16.5 cycles of 330 Hz, so the tone's unpaired half cycle adds to the mean
  // and has to go along with the offset.
  EXPECT_LT(std::fabs(Mean(signal)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RemoveDcTest,
    ::testing::Values(DcCase{"Held_44100_1s", 44100, 1.0, -0.75, false}, DcCase{"Fading_44100_1s", 44100, 1.0, -0.59, true},
                      DcCase{"Held_48000_250ms", 48000, 0.25, 0.5, false},
                      DcCase{"Held_11025_50ms", 11025, 0.05, -0.45, false},
                      DcCase{"Fading_192000_100ms", 192000, 0.1, 0.8, true}),
    test_support::CaseName{});

TEST(RemoveDc, KeepsTheLowestPitchTheRenderMakes) {
  // 70 Hz, the pitch slider's lowest: after the filter settles its level is
  // within 1 % of what it was.
  constexpr int kRate = 44100;
  std::vector<float> tone = OffsetTone(kRate, 1.0, 0.0, 0.5, 70.0, false);
  const std::vector<float> before = tone;
  RemoveDc(tone, kRate);
  double power = 0, powerBefore = 0;
  for (std::size_t n = kRate / 2; n < tone.size(); ++n) {
    power += static_cast<double>(tone[n]) * tone[n];
    powerBefore += static_cast<double>(before[n]) * before[n];
  }
  // The root turns the power ratio into a level ratio; a 1 % change in level is about 2 % in
  // power.
  EXPECT_NEAR(std::sqrt(power / powerBefore), 1.0, 0.01);
}

TEST(RemoveDc, EmptyStaysEmpty) {
  std::vector<float> none;
  RemoveDc(none, 44100);
  EXPECT_TRUE(none.empty());
}

TEST(FramesOf, RoundsToTheNearestFrame) {
  EXPECT_EQ(FramesOf(5.0, 44100), 220u);  // 220.5, half to even
  EXPECT_EQ(FramesOf(300.0, 48000), 14400u);
  EXPECT_EQ(FramesOf(0.0, 48000), 0u);
}

struct LengthCase {
  std::string name;
  std::size_t from;
  std::size_t to;
  std::size_t fade;
};

class CutToLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CutToLengthTest, EndsOnZeroAndKeepsWhatComesBeforeTheFade) {
  const LengthCase& c = GetParam();
  const std::vector<float> original(c.from, 0.5f);
  std::vector<float> signal = original;
  CutToLength(signal, c.to, c.fade);
  ASSERT_EQ(signal.size(), c.to);
  if (c.to < c.from) {
    EXPECT_EQ(signal.back(), 0.0f);
    // The clamp keeps the unsigned subtraction from wrapping when the fade is longer than the
    // result: length 10 with fade 40 keeps 10 - 10 = 0 frames, while 250 with 40 keeps 210.
    const std::size_t kept = c.to - std::min(c.fade, c.to);
    for (std::size_t n = 0; n < kept; ++n) ASSERT_EQ(signal[n], 0.5f) << n;
    // The fade falls all the way, never rising.
    for (std::size_t n = kept + 1; n < c.to; ++n) ASSERT_LE(signal[n], signal[n - 1]) << n;
  } else {  // nothing cut, nothing faded
    for (std::size_t n = 0; n < c.from; ++n) ASSERT_EQ(signal[n], 0.5f) << n;
    for (std::size_t n = c.from; n < c.to; ++n) ASSERT_EQ(signal[n], 0.0f) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, CutToLengthTest,
                         ::testing::Values(LengthCase{"Shorter", 1000, 250, 40}, LengthCase{"FadeLongerThanCut", 1000, 10, 40},
                                           LengthCase{"OneFrameFade", 100, 50, 1}, LengthCase{"Same", 100, 100, 10},
                                           LengthCase{"Longer", 100, 160, 10}),
                         test_support::CaseName{});

TEST(TrimTail, EndsOneFadeAfterTheLastLoudValue) {
  std::vector<float> signal(2000, 0.0004f);  // below -60 dBFS (0.001)
  for (std::size_t n = 0; n < 700; ++n) signal[n] = (n % 2 != 0u) ? 0.3f : -0.3f;
  signal[900] = -0.001f;  // exactly at the threshold counts as loud
  TrimTail(signal, 0.001, 50);
  // Frame 900 is the last loud one, so 901 frames stay and the fade adds 50.
  ASSERT_EQ(signal.size(), 951u);
  EXPECT_EQ(signal.back(), 0.0f);
  EXPECT_EQ(signal[699], 0.3f);
}

TEST(TrimTail, SilenceKeepsOneFade) {
  std::vector<float> signal(500, 0.0f);
  TrimTail(signal, 0.001, 20);
  // No frame is loud, so nothing comes before the fade: 0 + 20 frames.
  EXPECT_EQ(signal.size(), 20u);
}

TEST(TrimTail, LoudToTheEndIsFadedInPlace) {
  std::vector<float> signal(100, 0.5f);
  TrimTail(signal, 0.001, 10);
  // Frame 99 is loud, so a whole fade after it would need 110 frames. Only 100 exist, so the fade
  // lies over frames 90 to 99, and 89 is the last one unchanged.
  ASSERT_EQ(signal.size(), 100u);
  EXPECT_EQ(signal.back(), 0.0f);
  EXPECT_EQ(signal[89], 0.5f);
}

}  // namespace
}  // namespace kivora::mastering
