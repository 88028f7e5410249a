// The render's maths: fixed arguments give fixed bits (so a compiler or flag
// change that alters a result fails here), and the block forms give the
// scalar bits in every variant, for the common road and for every lane
// that leaves it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/math/math.h"
#include "render/math/variant.h"

namespace kivora::render::math {
namespace {

enum class Function { Sin, Cos, Log, Pow };

struct Case {
  Function function;
  double x, y;
  std::uint64_t bits;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Drawn from the render's ranges and the hard cases; each result was the
// correctly rounded value by MPFR when the table was made
// (kivora-math-check --table > tests/render/math/math_cases.inc).
const Case kCases[] = {
#include "math_cases.inc"
};

double Evaluate(const Case& c) {
  switch (c.function) {
    case Function::Sin:
      return Sin(c.x);
    case Function::Cos:
      return Cos(c.x);
    case Function::Log:
      return Log(c.x);
    case Function::Pow:
      return Pow(c.x, c.y);
  }
  return 0;
}

std::vector<Case> CasesOf(Function f) {
  std::vector<Case> cases;
  for (const Case& c : kCases) {
    if (c.function == f) cases.push_back(c);
  }
  return cases;
}

class FixedBits : public testing::TestWithParam<Function> {};

TEST_P(FixedBits, EachArgumentGivesItsRecordedBits) {
  const std::vector<Case> cases = CasesOf(GetParam());
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    const double expected = std::bit_cast<double>(c.bits);
    const double got = Evaluate(c);
    // A NaN's sign and payload are the platform's; only its being NaN is ours.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << std::hexfloat << c.x << ", " << c.y;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), c.bits)
          << std::hexfloat << c.x << ", " << c.y << " gives " << got << ", recorded " << expected;
    }
  }
}

std::string FunctionName(const testing::TestParamInfo<Function>& info) {
  static const char* const kNames[] = {"Sin", "Cos", "Log", "Pow"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Functions, FixedBits,
                         testing::Values(Function::Sin, Function::Cos, Function::Log, Function::Pow), FunctionName);

// ---- Block forms ------------------------------------------------------------------

// Mostly the common road, with every kind of lane that leaves it scattered
// through: beyond the short reduction, cancelling near k pi/2, tiny, zero,
// subnormal, infinite, NaN, negative.
std::vector<double> MixedArguments(std::uint64_t seed, double low, double high) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(low, high);
  std::vector<double> x(3001);
  for (double& v : x) v = d(rng);
  const double odd[] = {0x1p27, -0x1p40, 1e300, 0x1.921fb54442d18p+0, -0x1.921fb54442d18p+1, 0x1.6ac5b262ca1ffp+849,
                        0x1p-30, 0.0, -0.0, 0x1p-1074, kInf, -kInf, kNaN, -1.0, 1.0, 3.0, 2.0, 0x1p-1022};
  for (std::size_t k = 0; k < std::size(odd); ++k) x[k * 157 + 3] = odd[k];
  return x;
}

std::vector<detail::Variant> Variants() {
  std::vector<detail::Variant> all;
  for (detail::Variant v : {detail::Variant::Baseline, detail::Variant::Avx2, detail::Variant::Avx512}) {
    if (detail::VariantSupported(v)) all.push_back(v);
  }
  return all;
}

void ExpectSameBits(const std::vector<double>& got, const std::vector<double>& want, const std::vector<double>& x,
                    const char* what) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(want[k]) && std::isnan(got[k])) continue;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k]))
        << what << " lane " << k << " at " << std::hexfloat << x[k];
  }
}

struct BlockCase {
  const char* name;
  double low, high;
};

class BlockForms : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockForms, GiveTheScalarBitsInEveryVariantAndInPlace) {
  const BlockCase& range = GetParam();
  const std::vector<double> x = MixedArguments(static_cast<std::uint64_t>(range.high), range.low, range.high);
  std::vector<double> y = MixedArguments(7, -8, 8);
  for (std::size_t k = 0; k < y.size(); k += 97) y[k] = static_cast<double>(k % 9);  // integral exponents
  std::vector<double> sin(x.size()), cos(x.size()), log(x.size()), pow(x.size()), pow3(x.size()), powHalf(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    sin[k] = Sin(x[k]);
    cos[k] = Cos(x[k]);
    log[k] = Log(x[k]);
    pow[k] = Pow(x[k], y[k]);
    pow3[k] = Pow(x[k], 3.0);
    powHalf[k] = Pow(x[k], 0.5);
  }
  for (detail::Variant variant : Variants()) {
    const detail::ScopedVariant forced(variant);
    SCOPED_TRACE(variant == detail::Variant::Avx512 ? "AVX-512" : variant == detail::Variant::Avx2 ? "AVX2" : "baseline");
    std::vector<double> out(x.size());
    Sin(x.data(), out.data(), x.size());
    ExpectSameBits(out, sin, x, "Sin");
    Cos(x.data(), out.data(), x.size());
    ExpectSameBits(out, cos, x, "Cos");
    Log(x.data(), out.data(), x.size());
    ExpectSameBits(out, log, x, "Log");
    Pow(x.data(), y.data(), out.data(), x.size());
    ExpectSameBits(out, pow, x, "Pow");
    Pow(x.data(), 3.0, out.data(), x.size());
    ExpectSameBits(out, pow3, x, "Pow(x, 3)");
    Pow(x.data(), 0.5, out.data(), x.size());
    ExpectSameBits(out, powHalf, x, "Pow(x, 0.5)");
    for (double base : {2.0, 0.5, 1.0, -2.0, 0.0, 1e300, kNaN}) {
      std::vector<double> want(y.size());
      for (std::size_t k = 0; k < y.size(); ++k) want[k] = Pow(base, y[k]);
      Pow(base, y.data(), out.data(), y.size());
      ExpectSameBits(out, want, y, "Pow(base, y)");
    }
    std::vector<double> inPlace = x;
    Sin(inPlace.data(), inPlace.data(), inPlace.size());
    ExpectSameBits(inPlace, sin, x, "Sin in place");
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, BlockForms,
                         testing::Values(BlockCase{"Ramps", 1, 7}, BlockCase{"Phases", -4e7, 4e7},
                                         BlockCase{"Small", -4, 4}),
                         [](const testing::TestParamInfo<BlockCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::render::math
