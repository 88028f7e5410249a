/*
 * Holds the render's numeric helpers to definitions that can be checked independently. The decimal
 * round trip, in its fast and slow forms, is compared bit by bit with the C library's
 * fifteen-digit print and parse, over ties, random sums, random bit patterns and chosen edges.
 * Mod, ToByte and Sgn are checked against small tables of worked values, with Mod's two error
 * kinds tested apart. The random tests use fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "render/errors.h"
#include "render/numeric.h"

namespace kivora::render {
namespace {

// The definition T is held to: the C library's "%.15g" and strtod.
double PrintfRoundTrip(double s) {
  // Fifteen significant digits are fewer than a double can need, so the result often differs from
  // s; that loss is the behaviour being tested.
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", s);
  return std::strtod(text, nullptr);
}

// Compares bytes because == would let -0 pass for +0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks each form against the C library separately, so a message shows which one is off. A failed
// ASSERT leaves only this helper, and the calling loop goes on to its next value.
void ExpectRoundTripsAgree(double s) {
  const double expected = PrintfRoundTrip(s);
  const double fast = DecimalRoundTrip(s);
  const double slow = DecimalRoundTripSlow(s);
  ASSERT_TRUE(SameBits(fast, expected)) << std::hexfloat << s << ": fast " << fast << " printf " << expected;
  ASSERT_TRUE(SameBits(slow, expected)) << std::hexfloat << s << ": slow " << slow << " printf " << expected;
}

TEST(DecimalRoundTrip, DecimalTies) {
  // 1 + 2^-15 = 1.000030517578125 has sixteen digits ending in 5: a tie that
  // goes to the even digit.
  EXPECT_EQ(DecimalRoundTrip(1 + std::ldexp(1.0, -15)), 1.00003051757812);
  EXPECT_EQ(DecimalRoundTrip(-(1 + std::ldexp(1.0, -15))), -1.00003051757812);
  // Dyadic values with few bits have short exact expansions; many are ties.
  int ties = 0;
  for (int shift = 1; shift <= 60; ++shift) {
    // Odd m keeps each fraction in lowest terms, so no value repeats under another shift. With
    // four checks per value the sweep makes 480,000 comparisons.
    for (std::int64_t m = 1; m < 4000; m += 2) {
      const double s = std::ldexp(static_cast<double>(m), -shift);
      char text[64];
      std::snprintf(text, sizeof text, "%.16e", s);
      if (std::strstr(text, "5e") != nullptr) ++ties;
      ExpectRoundTripsAgree(s);
      ExpectRoundTripsAgree(-s);
      ExpectRoundTripsAgree(s + 1);
      ExpectRoundTripsAgree(s * 3 + 2);
    }
  }
  EXPECT_GT(ties, 100) << "the sweep must reach real ties";
}

TEST(DecimalRoundTrip, MatchesPrintfOnMillionsOfRenderSums) {
  std::mt19937_64 rng(20261220);
  std::uniform_real_distribution<double> sums(-20.0, 20.0);
  for (int k = 0; k < 3'000'000; ++k) ExpectRoundTripsAgree(sums(rng));
}

TEST(DecimalRoundTrip, MatchesPrintfOnRandomBitPatterns) {
  std::mt19937_64 rng(7);
  for (int k = 0; k < 1'000'000; ++k) {
    const std::uint64_t bits = rng();
    double s;
    std::memcpy(&s, &bits, sizeof s);
    // Infinity and NaN are skipped; a NaN's payload bits need not survive a trip through text.
    if (!std::isfinite(s)) continue;
    ExpectRoundTripsAgree(s);
  }
}

TEST(DecimalRoundTrip, EdgesOfTheFastPath) {
  // Some values carry through every digit: 999999999999999.9 becomes 1e+15. The largest double
  // prints as 1.79769313486232e+308, which is beyond the range, so strtod returns infinity and
  // both forms must do the same.
  const double values[] = {0.0,     -0.0,   1e-300, 5e-324,  1e-8,    0.1,     1.0,      9.999999999999995,
                           9.99999999999999949, 99999999999999.95, 1e14, 1e15, 999999999999999.9,
                           1e22,    1e23,   std::numeric_limits<double>::max(), 340.0226, 1.67877581861367,
                           std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)};
  for (double s : values) ExpectRoundTripsAgree(s);
}

struct ModCase {
  double x;
  double y;
  std::int32_t expected;
};

class ModTable : public testing::TestWithParam<ModCase> {};

TEST_P(ModTable, RoundsHalfToEvenThenTruncates) {
  // Both operands are rounded first, then the remainder takes the sign of the dividend: 255.5
  // becomes 256 and leaves 1, 254.5 becomes 254, and -7 by 3 leaves -1.
  EXPECT_EQ(Mod(GetParam().x, GetParam().y), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModTable,
                         testing::Values(ModCase{-7, 3, -1}, ModCase{7, -3, 1}, ModCase{7, 3, 1},
                                         ModCase{182.857, 200, 183}, ModCase{2.5, 255, 2}, ModCase{3.5, 255, 4},
                                         ModCase{-2.5, 255, -2}, ModCase{510, 255, 0}, ModCase{254.4, 255, 254},
                                         ModCase{254.5, 255, 254}, ModCase{255.5, 255, 1},
                                         ModCase{-2147483648.0, -1, 0}, ModCase{2147483647.4, 200, 47},
                                         ModCase{-2147483648.5, 10, -8}));

TEST(Mod, OperandsBeyond32BitsOverflow) {
  // The limit applies after rounding: 2147483647.4 in the table above still fits, while
  // 2147483647.5 rounds to 2^31 and does not. NaN counts as overflow too.
  for (double x : {2147483647.5, 2147483648.0, -2147483649.0, 1e300, std::nan("")}) {
    try {
      Mod(x, 255);
      ADD_FAILURE() << x << " did not overflow";
    } catch (const RenderError& e) {
      EXPECT_EQ(e.kind(), RenderError::Kind::Overflow) << x;
    }
  }
  try {
    // 0.4 is not zero itself but rounds to it, and must be reported as a division by zero, not as
    // an overflow.
    Mod(10, 0.4);
    ADD_FAILURE() << "a divisor rounding to 0 must fail";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.kind(), RenderError::Kind::DivisionByZero);
  }
}

TEST(ToByte, HalvesGoToEven) {
  struct Case {
    double v;
    int byte;
  };
  // 127.5 and 128.5 both give 128, and 254.500001 shows that only an exact half goes to even. All
  // inputs lie within 0 to 255.
  for (const Case& c : {Case{0, 0}, Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{127.5, 128}, Case{128.5, 128},
                        Case{254.5, 254}, Case{254.500001, 255}, Case{255, 255}, Case{0.49999999, 0}}) {
    EXPECT_EQ(ToByte(c.v), c.byte) << c.v;
  }
}

TEST(Sgn, ThreeValues) {
  // There is no tolerance around zero: 1e-300 already counts as positive, while -0.0 counts as
  // zero.
  EXPECT_EQ(Sgn(-0.001), -1);
  EXPECT_EQ(Sgn(0.0), 0);
  EXPECT_EQ(Sgn(-0.0), 0);
  EXPECT_EQ(Sgn(1e-300), 1);
}

}  // namespace
}  // namespace kivora::render
