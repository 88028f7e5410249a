// The fast glides against the exact ones (Sin of the maths' Pow and Log) on
// the ramp's whole range, and the sums' rests in the tables against the
// sums of the exact glides, each within its stated bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/detail/descriptors.h"
#include "render/detail/fast_glides.h"
#include "render/detail/fast_sine.h"
#include "render/detail/stages.h"
#include "render/detail/term_tables.h"
#include "render/math/math.h"

namespace kivora::render::detail {
namespace {

using math::Log;
using math::Pow;
using math::Sin;

struct GlideCase {
  const char* name;
  GlideArgument argument;
  double (*exact)(double r);
};

const GlideCase kGlides[] = {
    {"TwoPowR", GlideArgument::TwoPowR, [](double r) { return Sin(Pow(2.0, r)); }},
    {"RSquared", GlideArgument::RSquared, [](double r) { return Sin(Pow(r, 2.0)); }},
    {"RCubed", GlideArgument::RCubed, [](double r) { return Sin(Pow(r, 3.0)); }},
    {"RFifth", GlideArgument::RFifth, [](double r) { return Sin(Pow(r, 5.0)); }},
    {"RSeventh", GlideArgument::RSeventh, [](double r) { return Sin(Pow(r, 7.0)); }},
    {"LnGlide", GlideArgument::LnGlide, [](double r) { return Sin(Pow(Log(r + 1) + r, 2.0)); }},
};

std::vector<SineVariant> Variants() {
  std::vector<SineVariant> all;
  for (SineVariant v : {SineVariant::Baseline, SineVariant::Avx2, SineVariant::Avx512}) {
    if (SineVariantSupported(v)) all.push_back(v);
  }
  return all;
}

// Every r the render's ramp takes for a few upper bounds, random r over the
// range, and its ends.
std::vector<double> Ramps() {
  std::vector<double> r;
  for (std::int32_t n : {99, 11024, 44099, 300001}) {
    const RenderTerms t(SoundParameters{}, n);
    for (std::int32_t i = 0; i <= n; ++i) r.push_back(Ramp(t, i));
  }
  std::mt19937_64 rng(15);
  std::uniform_real_distribution<double> d(1, 6);
  for (int k = 0; k < 1 << 20; ++k) r.push_back(d(rng));
  r.push_back(1);
  r.push_back(6);
  r.push_back(std::nextafter(6.0, 7.0));
  return r;
}

class GlideBound : public testing::TestWithParam<GlideCase> {};

TEST_P(GlideBound, StaysWithinItsErrorInEveryVariant) {
  static const std::vector<double> r = Ramps();
  const GlideCase& glide = GetParam();
  const int count = static_cast<int>(r.size());
  std::vector<double> first;
  for (SineVariant variant : Variants()) {
    const ScopedSineVariant forced(variant);
    std::vector<double> out(r.size());
    FastGlideBlock(glide.argument, r.data(), out.data(), count);
    double worst = 0;
    for (std::size_t k = 0; k < r.size(); ++k) worst = std::fmax(worst, std::fabs(out[k] - glide.exact(r[k])));
    EXPECT_LE(worst, GlideError(glide.argument)) << "variant " << static_cast<int>(variant);
    if (first.empty()) {
      first = out;
    } else {
      EXPECT_EQ(std::memcmp(first.data(), out.data(), out.size() * sizeof(double)), 0) << "variants differ";
    }
  }
  // Lanes of eight and the one-by-one tail give the same bits.
  for (int k = 0; k < 3000; ++k) {
    double one = 0;
    FastGlideBlock(glide.argument, &r[static_cast<std::size_t>(k)], &one, 1);
    ASSERT_EQ(one, first[static_cast<std::size_t>(k)]) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Glides, GlideBound, testing::ValuesIn(kGlides),
                         [](const testing::TestParamInfo<GlideCase>& row) { return std::string(row.param.name); });

// A rest's exact value: the row's sum of the exact glides, without its first
// term.
double ExactRest(const WaveformRow& row, double r) {
  double g[kMaxGlides] = {};
  for (int k = 0; k < row.glideCount; ++k) g[k] = row.glides[static_cast<std::size_t>(k)].one(r);
  return row.sum(0, Constants(), g, r);
}

// Beyond the bound on the real values, the two sums of at most nine terms
// below 15 round apart by at most 18 half-units of 16.
constexpr double kSumRoundings = 18 * 0x1p-53 * 16;

TEST(RestTables, StayWithinTheirRowsErrors) {
  for (const WaveformRow& row : kWaveformRows) {
    if (!row.rest) continue;
    // Tabled upper bounds, and one too long to table (filled block by block).
    for (std::int32_t n : {99, 11024, 44099, kMaxTabledN + 7}) {
      const RenderTerms t(SoundParameters{}, n);
      std::vector<double> rest(static_cast<std::size_t>(n) + 1);
      FillTerm(*row.rest, n, 0, n + 1, rest.data());
      double worst = 0;
      for (std::int32_t i = 0; i <= n; ++i) {
        worst = std::fmax(worst, std::fabs(rest[static_cast<std::size_t>(i)] - ExactRest(row, Ramp(t, i))));
      }
      EXPECT_LE(worst, row.restError + kSumRoundings) << row.listText << " n " << n;
      EXPECT_LE(row.restError, kRestError) << row.listText;
    }
  }
}

}  // namespace
}  // namespace kivora::render::detail
