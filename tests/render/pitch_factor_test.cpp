/*
 * Checks the pitch factor that PitchFactor returns for given settings and a sample index. A table
 * of worked values pins each mode and switch exactly, and the later tests pin how the switches
 * combine: bigChange replaces the pitch mode, bpo acts only together with bigChange, and vcf caps
 * the result at its level over 100. The small builders start from default settings and change only
 * what a case needs.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/reference.h"

namespace kivora::render {
namespace {

struct PitchCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  SoundParameters params;
  std::int32_t i;
  double expected;  // exact
};

SoundParameters Mode(int m) {
  SoundParameters p;
  p.pitchMode = static_cast<std::int16_t>(m);
  return p;
}
SoundParameters BigChange(bool bpo, int pitch = 70) {
  SoundParameters p;
  p.bigChange = true;
  p.bpo = bpo;
  p.pitch = static_cast<std::int16_t>(pitch);
  return p;
}
SoundParameters Vcf(int c, int mode = 0) {
  SoundParameters p = Mode(mode);
  p.vcf = true;
  p.vcfLevel = static_cast<std::int16_t>(c);
  return p;
}

class WorkedPitchFactor : public testing::TestWithParam<PitchCase> {};

TEST_P(WorkedPitchFactor, IsExact) {
  const PitchCase& c = GetParam();
  // Compares with ==, so a change in the last bit of a sine or in the order of the arithmetic
  // fails the test.
  EXPECT_EQ(PitchFactor(c.params, c.i), c.expected);
}

// Mode 1 flips where sin(i/100) changes sign: 3.14 is still below pi, 3.15 is past it. Mode 2 is 1
// + sin(i)/10. bigChange alone is -(sin(i/10000) + 1); with bpo that is divided by 10, multiplied
// by pitch/10 + 1 and raised by 50, so pitch 70 starts at -0.1 * 8 + 50 = 49.2.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedPitchFactor,
    testing::Values(PitchCase{"mode0", Mode(0), 7000, 1}, PitchCase{"mode1_start", Mode(1), 0, 1},
                    PitchCase{"mode1_i1", Mode(1), 1, 1.1}, PitchCase{"mode1_i314", Mode(1), 314, 1.1},
                    PitchCase{"mode1_i315", Mode(1), 315, 0.9}, PitchCase{"mode1_i628", Mode(1), 628, 0.9},
                    PitchCase{"mode1_i629", Mode(1), 629, 1.1}, PitchCase{"mode2_start", Mode(2), 0, 1},
                    PitchCase{"mode2_i1", Mode(2), 1, 1.0841470984807897},
                    PitchCase{"mode2_i100", Mode(2), 100, 0.9493634358890242},
                    PitchCase{"big_start", BigChange(false), 0, -1},
                    PitchCase{"big_i5000", BigChange(false), 5000, -1.479425538604203},
                    PitchCase{"big_i10000", BigChange(false), 10000, -1.8414709848078965},
                    PitchCase{"bigbpo70_start", BigChange(true, 70), 0, 49.2},
                    PitchCase{"bigbpo70_i5000", BigChange(true, 70), 5000, 48.81645956911664},
                    PitchCase{"bigbpo210_start", BigChange(true, 210), 0, 47.8},
                    PitchCase{"vcf50", Vcf(50), 3000, 0.5}, PitchCase{"vcf100_equal_stays", Vcf(100), 3000, 1},
                    PitchCase{"vcf99", Vcf(99), 3000, 0.99}, PitchCase{"vcf500", Vcf(500), 3000, 1}),
    [](const testing::TestParamInfo<PitchCase>& row) { return std::string(row.param.name); });

TEST(PitchFactor, BigChangeOverridesEveryModeAndBpoNeedsIt) {
  for (int mode = 0; mode < kPitchModeCount; ++mode) {
    SoundParameters big = BigChange(false);
    big.pitchMode = static_cast<std::int16_t>(mode);
    SoundParameters bpoOnly = Mode(mode);
    bpoOnly.bpo = true;
    for (std::int32_t i : {0, 1, 77, 5000, 15708}) {
      EXPECT_EQ(PitchFactor(big, i), PitchFactor(BigChange(false), i)) << "mode " << mode << " i " << i;
      EXPECT_EQ(PitchFactor(bpoOnly, i), PitchFactor(Mode(mode), i)) << "mode " << mode << " i " << i;
    }
  }
}

TEST(PitchFactor, BigChangeBpoNearItsLowestPoint) {
  // 15708 is the index nearest to 5000 pi, where the sine peaks at 1: -0.2 * 8 + 50 = 48.4, and
  // with pitch 210 it is -0.2 * 22 + 50 = 45.6. The index misses the peak slightly, hence the
  // tolerance.
  EXPECT_NEAR(PitchFactor(BigChange(true, 70), 15708), 48.4, 1e-9);
  EXPECT_NEAR(PitchFactor(BigChange(true, 210), 15708), 45.6, 1e-9);
}

TEST(PitchFactor, VcfCapsBigChangeBpoAtEverySample) {
  for (int c : {1, 50, 333, 500}) {
    SoundParameters p = BigChange(true, 210);
    p.vcf = true;
    p.vcfLevel = static_cast<std::int16_t>(c);
    // The uncapped factor stays above 45 here while the highest cap is 5.00, so the cap alone
    // decides every sample.
    for (std::int32_t i = 0; i < 20000; i += 97) ASSERT_EQ(PitchFactor(p, i), c / 100.0) << "C " << c;
  }
}

TEST(PitchFactor, VcfNeverRaisesANegativeBigChange) {
  SoundParameters p = BigChange(false);
  p.vcf = true;
  // The lowest level caps at 0.01, and the factor is between -2 and -1 over these samples. A cap
  // only lowers values, so nothing may change.
  p.vcfLevel = 1;
  for (std::int32_t i = 0; i < 20000; i += 131) ASSERT_EQ(PitchFactor(p, i), PitchFactor(BigChange(false), i));
}

}  // namespace
}  // namespace kivora::render
