// The sine kernel's bound against the C library, for each variant forced in
// turn, and the variants' agreement bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/fast_sine.h"

namespace kivora::render::detail {
namespace {

struct Range {
  const char* name;
  double low, high;
};

// The phases the render feeds it: up to a few hundred thousand for normal
// pitch factors, tens of millions at f near 50, and the reduction's edge.
std::vector<double> Arguments(const Range& range) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(range.high));
  std::uniform_real_distribution<double> d(range.low, range.high);
  std::vector<double> a(1 << 18);
  for (double& x : a) x = d(rng);
  // Near multiples of pi/2, where the reduction cancels most.
  for (std::size_t k = 0; k < 4096 && k < a.size(); ++k) {
    const double m = std::nearbyint(a[k] / 1.5707963267948966);
    a[k] = std::nextafter(m * 1.5707963267948966, a[k]);
  }
  return a;
}

std::vector<SineVariant> Variants() {
  std::vector<SineVariant> all;
  for (SineVariant v : {SineVariant::Baseline, SineVariant::Avx2}) {
    if (SineVariantSupported(v)) all.push_back(v);
  }
  return all;
}

class SineKernelBound : public testing::TestWithParam<Range> {};

TEST_P(SineKernelBound, EveryVariantStaysWithinTheBound) {
  const std::vector<double> a = Arguments(GetParam());
  std::vector<double> first;
  for (SineVariant variant : Variants()) {
    ForceSineVariant(variant);
    ASSERT_EQ(ActiveSineVariant(), variant);
    std::vector<double> out(a.size());
    SineBlock(a.data(), out.data(), static_cast<int>(a.size()));
    double worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::fmax(worst, std::fabs(out[k] - std::sin(a[k])));
    EXPECT_LE(worst, kSineBound) << "variant " << static_cast<int>(variant);
    if (first.empty()) {
      first = out;
    } else {
      EXPECT_EQ(std::memcmp(first.data(), out.data(), out.size() * sizeof(double)), 0) << "variants differ";
    }
  }
  ResetSineVariant();
}

INSTANTIATE_TEST_SUITE_P(Phases, SineKernelBound,
                         testing::Values(Range{"UnitInterval", -1, 1}, Range{"OnePeriod", -7, 7},
                                         Range{"Thousands", -5000, 5000}, Range{"Hundreds_of_thousands", 0, 6e5},
                                         Range{"Millions", -2.2e7, 2.2e7},
                                         Range{"ReductionEdge", kSineMaxArgument - 1e4, kSineMaxArgument}),
                         [](const testing::TestParamInfo<Range>& row) { return std::string(row.param.name); });

// Beyond the reduction's exact range the kernel hands over to the library.
TEST(SineKernel, BeyondTheReductionIsTheLibrary) {
  const double a[] = {kSineMaxArgument * 1.5, -1e9, 3e15, 0x1p60};
  double out[4];
  SineBlock(a, out, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], std::sin(a[k])) << a[k];
}

TEST(SineKernel, ExactAtZeroAndOddInItsArgument) {
  const double a[] = {0.0, 1e-300, 0.5, 1234.5678};
  const double minusA[] = {-0.0, -1e-300, -0.5, -1234.5678};
  double out[4], minusOut[4];
  SineBlock(a, out, 4);
  SineBlock(minusA, minusOut, 4);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 1e-300);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(minusOut[k], -out[k]) << a[k];
}

}  // namespace
}  // namespace kivora::render::detail
