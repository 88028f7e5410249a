// The shaping stage's worked values, and the byte the render stores for them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/numeric.h"
#include "render/reference.h"

namespace kivora::render {
namespace {

// The upper bound N, which is itself a valid sample. It divides by 4, so the quarter points 2756,
// 5512 and 8268 are whole samples with exact fade factors.
constexpr std::int32_t kN = 11024;

// Clamps before converting, because shaped values may leave the byte range: the variation table
// expects -199.9994 to be stored as 0.
std::uint8_t Stored(double v) {
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return ToByte(v);
}

struct EnvelopeCase {
  int envelope;
  double raw;
  std::int32_t i;
  double shaped;
  double tolerance;
  int byte;
};

class WorkedEnvelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(WorkedEnvelope, ShapesAndStores) {
  const EnvelopeCase& c = GetParam();
  SoundParameters p;
  p.envelope = static_cast<std::int16_t>(c.envelope);
  const double v = ShapeSample(p, c.raw, c.i, kN, 1);
  EXPECT_NEAR(v, c.shaped, c.tolerance);
  EXPECT_EQ(Stored(v), c.byte);
}

// Spreads each row over the five sample positions, giving 7 * 5 = 35 cases. The fades act on the
// distance from 128, not on the value itself: for envelope 1 at i = 2756, raw 255 gives (255 -
// 128) * 0.75 + 128 = 223.25 and raw 0 gives (0 - 128) * 0.75 + 128 = 32.
std::vector<EnvelopeCase> EnvelopeCases() {
  struct Row {
    int envelope;
    double raw;
    double shaped[5];
    // A tolerance of 0 demands the exact double, which the linear fades reach at quarter points.
    // The cosine rows allow half a unit of the last decimal in 245.332701 and 9.74342.
    double tolerance;
    int bytes[5];
  };
  const Row rows[] = {
      {0, 255, {255, 255, 255, 255, 255}, 0, {255, 255, 255, 255, 255}},
      {1, 255, {255, 223.25, 191.5, 159.75, 128}, 0, {255, 223, 192, 160, 128}},
      {1, 0, {0, 32, 64, 96, 128}, 0, {0, 32, 64, 96, 128}},
      {2, 255, {128, 159.75, 191.5, 223.25, 255}, 0, {128, 160, 192, 223, 255}},
      {3, 255, {255, 245.332701, 217.802561, 176.600796, 128}, 5e-7, {255, 245, 218, 177, 128}},
      {3, 0, {0, 9.74342, 37.490332, 79.016521, 128}, 5e-6, {0, 10, 37, 79, 128}},
      {4, 255, {128, 191.5, 255, 191.5, 128}, 0, {128, 192, 255, 192, 128}},
  };
  const std::int32_t samples[] = {0, 2756, 5512, 8268, 11024};
  std::vector<EnvelopeCase> cases;
  for (const Row& r : rows) {
    for (int k = 0; k < 5; ++k) {
      cases.push_back({r.envelope, r.raw, samples[k], r.shaped[k], r.tolerance, r.bytes[k]});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedEnvelope, testing::ValuesIn(EnvelopeCases()),
                         [](const testing::TestParamInfo<EnvelopeCase>& row) {
                           // The raw value is part of the name because envelopes 1 and 3 appear
                           // with both 255 and 0, and test names must be unique.
                           const EnvelopeCase& c = row.param;
                           return "env" + std::to_string(c.envelope) + "_v" + std::to_string(int(c.raw)) + "_i" +
                                  std::to_string(c.i);
                         });

TEST(Envelope, CosLandsJustBelowTheSilentLevelAtTheEnd) {
  SoundParameters p;
  p.envelope = ListIndex(Envelope::Cos);
  // The decimal 3.141592654 leaves the cosine at about -2.05e-10 at i = N.
  const double v = ShapeSample(p, 255, kN, kN, 1);
  // With a closer value of pi the result would round to exactly 128, so this strict comparison
  // pins the shortened constant.
  EXPECT_LT(v, 128);
  EXPECT_NEAR(v - 128, 127 * -2.05e-10, 127 * 0.01e-10);
}

TEST(Envelope, InOutPeakForOddN) {
  SoundParameters p;
  p.envelope = ListIndex(Envelope::FadeInOut);
  const std::int32_t n = 11025;  // M = 5512.5
  const double m = n / 2.0;
  // The peak falls between samples 5512 and 5513, half a sample from each, so neither reaches 255:
  // 127 * 5512 / 5512.5 + 128 is about 254.988.
  const double factor = (m - 0.5) / m;
  EXPECT_NEAR(ShapeSample(p, 255, 5512, n, 1), 127 * factor + 128, 1e-9);
  EXPECT_NEAR(ShapeSample(p, 255, 5513, n, 1), 127 * factor + 128, 1e-9);
}

struct ResonanceCase {
  double f;
  int c;
  double shaped;
  int byte;
};

class WorkedResonance : public testing::TestWithParam<ResonanceCase> {};

// The expected values follow the distance of f from (C + 15)/100: at f = 1 and C = 70 it is 0.15,
// and 127 * 0.15 + 128 = 147.05. At C = 85 it is 0, hence 128.
TEST_P(WorkedResonance, ScalesOrSilences) {
  const ResonanceCase& c = GetParam();
  SoundParameters p;
  p.resonance = true;
  p.vcfLevel = static_cast<std::int16_t>(c.c);
  const double v = ShapeSample(p, 255, 1000, kN, c.f);
  EXPECT_NEAR(v, c.shaped, 1e-9);
  EXPECT_EQ(Stored(v), c.byte);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedResonance,
                         testing::Values(ResonanceCase{1, 50, 128, 128}, ResonanceCase{1, 70, 147.05, 147},
                                         ResonanceCase{1, 85, 128, 128}, ResonanceCase{1, 99, 145.78, 146},
                                         ResonanceCase{1, 100, 255, 255}, ResonanceCase{1.1, 95, 128, 128},
                                         ResonanceCase{0.9, 95, 255, 255}),
                         [](const testing::TestParamInfo<ResonanceCase>& row) {
                           return "f" + std::to_string(int(row.param.f * 10)) + "_C" + std::to_string(row.param.c);
                         });

struct VariationCase {
  std::int32_t i;
  double shaped;
  double tolerance;
  int byte;
};

class WorkedVariation : public testing::TestWithParam<VariationCase> {};

// The sine takes i / 100 and multiplies the raw value itself, not its distance from 128: at i =
// 50, 200 * sin(0.5) = 95.885. At i = 315 the product has turned negative and is stored as 0.
TEST_P(WorkedVariation, MultipliesBySine) {
  const VariationCase& c = GetParam();
  SoundParameters p;
  p.waveVariation = true;
  const double v = ShapeSample(p, 200, c.i, kN, 1);
  EXPECT_NEAR(v, c.shaped, c.tolerance);
  EXPECT_EQ(Stored(v), c.byte);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedVariation,
                         testing::Values(VariationCase{0, 0, 0, 0}, VariationCase{50, 95.885, 0.001, 96},
                                         VariationCase{157, 199.99994, 0.00001, 200},
                                         VariationCase{315, -1.68, 0.01, 0}, VariationCase{471, -199.9994, 0.0001, 0}),
                         [](const testing::TestParamInfo<VariationCase>& row) {
                           return "i" + std::to_string(row.param.i);
                         });

TEST(Shaping, VariationActsAfterResonance) {
  SoundParameters p;
  p.resonance = true;
  p.waveVariation = true;
  p.vcfLevel = 50;  // f = 1 is above (C + 30)/100: silenced first
  // The silenced sample is 128, so the sine gives about 61.37. In the opposite order the silencing
  // would come last and leave 128.
  EXPECT_DOUBLE_EQ(ShapeSample(p, 255, 50, kN, 1), 128 * std::sin(0.5));
}

}  // namespace
}  // namespace kivora::render
