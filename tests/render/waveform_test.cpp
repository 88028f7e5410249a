// The worked values of the waveform stage, before shaping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/catalog.h"
#include "render/detail/descriptors.h"
#include "render/reference.h"

namespace kivora::render {
namespace {

// The upper bound N; the tables below include the sample at i = N itself.
constexpr std::int32_t kN = 11024;

// Fourth argument of WaveformValue: rises linearly from 1 at i = 0 to 6 at i = N.
double RampAt(std::int32_t i) { return 1 + i * (5.0 / kN); }

struct WaveformCase {
  Waveform waveform;
  int pitch;
  double f;
  std::int32_t i;
  double expected;  // rounded to four decimals
};

std::string CaseName(const testing::TestParamInfo<WaveformCase>& info) {
  const WaveformCase& c = info.param;
  // A test name may not hold a minus sign, so it is spelled out. Any factor that is not negative
  // reads f1, so two rows that differ just in such a factor would clash.
  std::string f = c.f < 0 ? "fminus1" : "f1";
  return "w" + std::to_string(ListIndex(c.waveform)) + "_P" + std::to_string(c.pitch) + "_" + f + "_i" +
         std::to_string(c.i);
}

class WorkedWaveformValue : public testing::TestWithParam<WaveformCase> {};

TEST_P(WorkedWaveformValue, MatchesToFourDecimals) {
  const WaveformCase& c = GetParam();
  SoundParameters p;
  p.waveform = ListIndex(c.waveform);
  p.pitch = static_cast<std::int16_t>(c.pitch);
  // Half a unit of the fourth decimal, the precision the expected values are written in.
  EXPECT_NEAR(WaveformValue(p, c.i, kN, RampAt(c.i), c.f), c.expected, 0.00005);
}

// Rows are matched to waveforms by position, so the table must stay in the order of kWaveformRows.
// As an example, take the SAW WAVE entry at i = 5512: 20 * (5512 / 70) * 8 is about 12598.86,
// which rounds to 12599, and 12599 mod 255 = 104.
std::vector<WaveformCase> TableCases() {
  const std::int32_t samples[] = {0, 1, 100, 5512, 11024};
  const double table[][5] = {
      {213.2045, 227.6872, 97.9251, 340.0226, 199.6338},     // 0 Square
      {265.3409, 279.7380, 141.5986, 242.2133, 155.7633},    // 1 Saw
      {0, 11.4037, -90.7712, 99.8568, -10.6856},             // 2 Sine
      {0, 77.8837, 149.0226, 112.6052, 186.1227},            // 3 Inv Sine
      {},                                                    // 4 Noise: random
      {127, 254, 0, 0, 0},                                   // 5 SQUARE WAVE
      {0, 2, 229, 104, 208},                                 // 6 SAW WAVE
      {0, 5.1, 43.35, 201.45, 107.1},                        // 7 TRIANGLE WAVE
      {0, 0, 255, 0, 0},                                     // 8 PULSE WAVE
      {0, 255, 255, 0, 0},                                   // 9 PULSE WAVE 2
      {208.7425, 212.3613, 243.5172, 280.9559, 302.7630},    // 10 Square 2
      {252.0805, 255.7714, 293.1537, 211.0832, 337.6920},    // 11 ???
      {416.0317, 419.7956, 458.3618, 84.9622, 287.8212},     // 12
      {1377.8330, 1382.0003, 1452.9307, -207.1538, 420.4203},  // 13 Water
  };
  std::vector<WaveformCase> cases;
  for (int w = 0; w < kWaveformCount; ++w) {
    const detail::WaveformRow& row = detail::kWaveformRows[static_cast<std::size_t>(w)];
    // Noise has no fixed values to compare; its empty row keeps the later rows at their index.
    if (row.drawsNoise) continue;
    for (int k = 0; k < 5; ++k) cases.push_back({row.waveform, 70, 1.0, samples[k], table[w][k]});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedWaveformValue, testing::ValuesIn(TableCases()), CaseName);

INSTANTIATE_TEST_SUITE_P(NegativePitchFactor, WorkedWaveformValue,
                         testing::Values(WaveformCase{Waveform::Sine, 70, -1, 100, 90.7712},
                                         WaveformCase{Waveform::SquareWave, 70, -1, 100, 254},
                                         WaveformCase{Waveform::SawWave, 70, -1, 100, -229},
                                         WaveformCase{Waveform::TriangleWave, 70, -1, 100, -466.65},
                                         WaveformCase{Waveform::PulseWave, 70, -1, 100, 0},
                                         WaveformCase{Waveform::PulseWave2, 70, -1, 100, 0}),
                         CaseName);

// Pitch 210 is the top of the range. At pitch 70 the same sample gives 229, 43.35, 255 and 255 for
// these four waveforms.
INSTANTIATE_TEST_SUITE_P(HighestPitch, WorkedWaveformValue,
                         testing::Values(WaveformCase{Waveform::SawWave, 210, 1, 100, 119},
                                         WaveformCase{Waveform::TriangleWave, 210, 1, 100, 247.35},
                                         WaveformCase{Waveform::PulseWave, 210, 1, 100, 0},
                                         WaveformCase{Waveform::PulseWave2, 210, 1, 100, 255}),
                         CaseName);

// Whole-buffer properties of the integer-valued waveforms.
TEST(WaveformShape, SquareWaveGives127OnlyAtTheStart) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::SquareWave);
  for (std::int32_t i = 0; i <= kN; ++i) {
    const double v = WaveformValue(p, i, kN, RampAt(i), 1);
    // 127 stands for a sine of exactly zero, which in this buffer may occur at i = 0 alone.
    ASSERT_TRUE(v == 0 || v == 254 || (i == 0 && v == 127)) << "i = " << i << " v = " << v;
  }
  EXPECT_EQ(WaveformValue(p, 500, kN, RampAt(500), 0), 127) << "f = 0 gives the zero crossing everywhere";
}

TEST(WaveformShape, SawWaveStaysBelow255AndTriangleReachesIt) {
  SoundParameters saw;
  saw.waveform = ListIndex(Waveform::SawWave);
  SoundParameters triangle;
  triangle.waveform = ListIndex(Waveform::TriangleWave);
  bool triangleTop = false;
  for (std::int32_t i = 0; i <= kN; ++i) {
    const double s = WaveformValue(saw, i, kN, RampAt(i), 1);
    // The remainder of a whole number by 255 is at most 254, so the saw cannot reach 255.
    ASSERT_TRUE(s >= 0 && s <= 254 && s == std::floor(s)) << "i = " << i << " v = " << s;
    const double t = WaveformValue(triangle, i, kN, RampAt(i), 1);
    ASSERT_TRUE(t >= 0 && t <= 255) << "i = " << i;
    triangleTop = triangleTop || t == 255;
  }
  EXPECT_TRUE(triangleTop);
}

TEST(WaveformShape, PulseWave2IsSilentOverTheLastTwoHundredth) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::PulseWave2);
  for (std::int32_t i = 0; i <= kN; ++i) {
    // With N = 11024 this holds from i = 10969 on, which is the last 56 samples.
    if ((200.0 / kN) * i >= 199) {
      ASSERT_EQ(WaveformValue(p, i, kN, RampAt(i), 1), 0) << "i = " << i;
    }
  }
}

// 16 * x = 182.857... at i = 1, f = 1, P = 70 would need 16 * x itself; use
// a pitch factor that puts it exactly there: rounded half-to-even first.
TEST(WaveformShape, PulsePhaseIsRoundedBeforeTheModulo) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::PulseWave);
  // 16 * ((i * f) / 70) * 8 with i = 1: f chosen so 16x = 180.5 -> 180, not above 180.
  const double f = 180.5 / 16 / 8 * 70;
  EXPECT_EQ(WaveformValue(p, 1, kN, RampAt(1), f), 0);
  const double g = 181.5 / 16 / 8 * 70;  // 181.5 -> 182 > 180
  EXPECT_EQ(WaveformValue(p, 1, kN, RampAt(1), g), 255);
}

TEST(WaveformShape, ModOverflowEndsTheRender) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::SawWave);
  p.pitch = 210;
  // |20 x| passes 2^31 near i = 6.8 million for f = 50.
  EXPECT_NO_THROW(WaveformValue(p, 6'000'000, 7'000'000, 1, 50));
  EXPECT_THROW(
      {
        try {
          WaveformValue(p, 7'000'000, 7'000'000, 6, 50);
        } catch (const RenderError& e) {
          EXPECT_EQ(e.kind(), RenderError::Kind::Overflow);
          // Rethrown so that EXPECT_THROW still sees the exception once its kind has been checked;
          // swallowing it here would fail the test.
          throw;
        }
      },
      RenderError);
}

}  // namespace
}  // namespace kivora::render
