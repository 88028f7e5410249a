// The sine kernel's bound against the render's own Sin, for each variant forced in
// turn, and the variants' agreement bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/detail/fast_sine.h"
#include "render/math/math.h"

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
  for (SineVariant v : {SineVariant::Baseline, SineVariant::Avx2, SineVariant::Avx512}) {
    if (SineVariantSupported(v)) all.push_back(v);
  }
  return all;
}

class SineKernelBound : public testing::TestWithParam<Range> {};

TEST_P(SineKernelBound, EveryVariantStaysWithinTheBound) {
  const std::vector<double> a = Arguments(GetParam());
  std::vector<double> first;
  for (SineVariant variant : Variants()) {
    const ScopedSineVariant forced(variant);
    ASSERT_EQ(ActiveSineVariant(), variant);
    std::vector<double> out(a.size());
    SineBlock(a.data(), out.data(), static_cast<int>(a.size()));
    double worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::fmax(worst, std::fabs(out[k] - math::Sin(a[k])));
    EXPECT_LE(worst, kSineBound) << "variant " << static_cast<int>(variant);
    if (first.empty()) {
      first = out;
    } else {
      EXPECT_EQ(std::memcmp(first.data(), out.data(), out.size() * sizeof(double)), 0) << "variants differ";
    }
    // The vector loop and its one-by-one tail give the same bits.
    for (std::size_t k = 0; k < 3000; ++k) {
      double one = 0;
      SineBlock(&a[k], &one, 1);
      ASSERT_EQ(one, out[k]) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, SineKernelBound,
                         testing::Values(Range{"UnitInterval", -1, 1}, Range{"OnePeriod", -7, 7},
                                         Range{"Thousands", -5000, 5000}, Range{"Hundreds_of_thousands", 0, 6e5},
                                         Range{"Millions", -2.2e7, 2.2e7},
                                         Range{"ReductionEdge", kSineMaxArgument - 1e4, kSineMaxArgument}),
                         [](const testing::TestParamInfo<Range>& row) { return std::string(row.param.name); });

// The render's phases, computed beside their sines, and the sign kernel:
// the same phases as the stages' grouping, the same sines as SineBlock on
// them, and every sign the kernel gives is Sin's.
TEST(SineKernel, PhaseBlocksGiveTheStagesPhasesAndTheirSines) {
  constexpr int kCount = 1003;  // a tail beyond the lanes of eight
  std::vector<double> f(kCount);
  for (int j = 0; j < kCount; ++j) f[static_cast<std::size_t>(j)] = j % 3 ? 1.0 : -(std::sin(j / 10000.0) + 1);
  for (SineVariant variant : Variants()) {
    const ScopedSineVariant forced(variant);
    for (double divisor : {10.0, 20.0, 70.0}) {
      std::vector<double> phase(kCount), sine(kCount), expected(kCount), sign(kCount);
      const std::int32_t start = 123456;
      PhaseSineBlock(start, f.data(), divisor, 22, phase.data(), sine.data(), kCount);
      SineBlock(phase.data(), expected.data(), kCount);
      for (int j = 0; j < kCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        ASSERT_EQ(phase[k], (((start + j) * f[k]) / divisor) * 22) << j;
        ASSERT_EQ(sine[k], expected[k]) << j;
        // One sample alone takes the one-by-one road: the same bits.
        double onePhase = 0, oneSine = 0;
        PhaseSineBlock(start + j, &f[k], divisor, 22, &onePhase, &oneSine, 1);
        ASSERT_EQ(onePhase, phase[k]) << j;
        ASSERT_EQ(oneSine, sine[k]) << j;
      }
      PhaseSignBlock(start, f.data(), divisor, 22, phase.data(), sign.data(), kCount);
      int known = 0;
      for (int j = 0; j < kCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        if (sign[k] == 0) continue;
        ++known;
        ASSERT_EQ(sign[k], math::Sin(phase[k]) > 0 ? 1.0 : -1.0) << j;
      }
      EXPECT_GT(known, kCount - 5);
    }
  }
}

// The sign kernel leaves to Sin exactly the arguments near a zero.
TEST(SineKernel, SignIsUnsureOnlyNearZerosOfTheSine) {
  const double f[] = {1, 1, 1, 1};
  double phase[4], sign[4];
  // Phases 0, pi (nearest double), 3 and 2^26 (beyond the reduction).
  const double slider[] = {0, 3.141592653589793, 3, 0x1p26};
  for (int k = 0; k < 4; ++k) {
    PhaseSignBlock(1, f, 1, slider[k], phase, sign, 1);
    EXPECT_EQ(sign[0], k == 2 ? 1.0 : 0.0) << slider[k];
  }
}

// Beyond the reduction's exact range the kernel hands over to Sin.
TEST(SineKernel, BeyondTheReductionIsSin) {
  const double a[] = {kSineMaxArgument * 1.5, -1e9, 3e15, 0x1p60};
  double out[4];
  SineBlock(a, out, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], math::Sin(a[k])) << a[k];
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
