// Internal to the render's fast kernels (fast_sine.cpp, fast_glides.cpp):
// the sine, its sign, the glides' shorter sine, 2^x and ln x, written once
// over a double and over eight lanes, and inlined into each variant's loops.
// The bounds they are held to are stated beside them, in fast_sine.h and in
// fast_glides.h.
#pragma once

#include <bit>
#include <cstdint>

#include "render/detail/fast_glides.h"
#include "render/detail/fast_sine.h"
#include "render/math/lanes.h"

namespace kivora::render::detail {

// The kernels are written once over D, a double or eight of them
// (render/math/lanes.h). The glides run eight lanes at a time: each step is
// then two AVX2 or four SSE2 instructions that do not wait for each other,
// which shortens their long chains (2^x or ln x, then the sine) by about a
// quarter. The phases' loops keep the one-lane kernels, which the compiler
// vectorises, and which measured faster there.
using lanes::BitsOf;
using lanes::Double8;
using lanes::OneWhere;
using lanes::Select;

[[gnu::always_inline]] inline Double8 Load8(const double* p) noexcept {
  Double8 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store8(double* p, Double8 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

// The kernels, inlined into each variant's loops.

// x = k pi/2 + r for k = nearest(x 2/pi): r by pi/2 in three parts, |r| <
// 0.79 within 3.4e-16 of its value for |x| <= kSineMaxArgument (fast_sine.h),
// and k mod 4 in the low bits of quadrant.
template <class D>
struct QuarterTurns {
  BitsOf<D> quadrant;
  D r;
};
template <class D>
[[gnu::always_inline]] inline QuarterTurns<D> ReduceByQuarterTurns(D x) noexcept {
  constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
  constexpr double kShift = 0x1.8p52;
  constexpr double kC1 = 0x1.921fb54p+0;  // 27 bits
  constexpr double kC2 = 0x1.10b461p-30;  // 25 bits
  constexpr double kC3 = 0x1.a62633145c06ep-58;
  const D shifted = x * kTwoOverPi + kShift;
  const D k = shifted - kShift;
  return {lanes::Bits(shifted), ((x - k * kC1) - k * kC2) - k * kC3};
}

// sin x from sin r and cos r: +-sin r or +-cos r by k mod 4.
template <class D>
[[gnu::always_inline]] inline D ByQuadrant(BitsOf<D> quadrant, D s, D c) noexcept {
  using Bits = BitsOf<D>;
  const Bits useCos = 0 - (quadrant & 1);
  const Bits negate = (quadrant & 2) << 62;
  return lanes::FromBits(((lanes::Bits(c) & useCos) | (lanes::Bits(s) & ~useCos)) ^ negate);
}

template <class D>
[[gnu::always_inline]] inline D FastSine(D x) noexcept {
  constexpr double kS3 = -0x1.5555555555555p-3, kS5 = 0x1.1111111111111p-7, kS7 = -0x1.a01a01a01a01ap-13,
                   kS9 = 0x1.71de3a556c734p-19, kS11 = -0x1.ae64567f544e4p-26, kS13 = 0x1.6124613a86d09p-33,
                   kS15 = -0x1.ae7f3e733b81fp-41;
  constexpr double kC4 = 0x1.5555555555555p-5, kC6 = -0x1.6c16c16c16c17p-10, kC8 = 0x1.a01a01a01a01ap-16,
                   kC10 = -0x1.27e4fb7789f5cp-22, kC12 = 0x1.1eed8eff8d898p-29, kC14 = -0x1.93974a8c07c9dp-37,
                   kC16 = 0x1.ae7f3e733b81fp-45;
  const QuarterTurns<D> turns = ReduceByQuarterTurns(x);
  const D r = turns.r;
  const D z = r * r;
  const D sinTail = z * (kS3 + z * (kS5 + z * (kS7 + z * (kS9 + z * (kS11 + z * (kS13 + z * kS15))))));
  const D s = r + r * sinTail;
  const D cosTail = z * z * (kC4 + z * (kC6 + z * (kC8 + z * (kC10 + z * (kC12 + z * (kC14 + z * kC16))))));
  const D c = (1 - 0.5 * z) + cosTail;
  return ByQuadrant(turns.quadrant, s, c);
}

template <class D>
[[gnu::always_inline]] inline D FastSineSign(D x) noexcept {
  using Bits = BitsOf<D>;
  constexpr double kOneOverPi = 0x1.45f306dc9c883p-2;
  constexpr double kShift = 0x1.8p52;
  // pi in three parts: twice those of pi/2 above, so as exact.
  constexpr double kP1 = 0x1.921fb54p+1, kP2 = 0x1.10b461p-29, kP3 = 0x1.a62633145c06ep-57;
  const D shifted = x * kOneOverPi + kShift;
  const D k = shifted - kShift;
  const Bits odd = (lanes::Bits(shifted) & 1) << 63;
  const D r = ((x - k * kP1) - k * kP2) - k * kP3;
  const D one = D{} + 1.0;
  const D zero = D{};
  const D sign = Select(r > kSineBound, one, Select(r < -kSineBound, -one, zero));
  return lanes::FromBits(lanes::Bits(sign) ^ odd);
}

// The glides' sine: the phase kernel's reduction (|r| < 0.79, within
// 3.4e-16), then Taylor series of sin to r^11 and cos to r^12, whose first
// omitted terms are below 0.79^13/13! = 7.5e-12 and 0.79^14/14! = 4.2e-13;
// the evaluation, as the phase kernel's, adds below 5e-16. So within 7.6e-12
// of sin, a quarter cheaper than FastSine: the glides' budget is their
// arguments' error, up to 2.5e-10 for r^7, not the sine's.
template <class D>
[[gnu::always_inline]] inline D GlideSine(D x) noexcept {
  const QuarterTurns<D> turns = ReduceByQuarterTurns(x);
  const D r = turns.r;
  const D z = r * r;
  const D sinTail = z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800)))));
  const D s = r + r * sinTail;
  const D cosTail =
      z * z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600)))));
  const D c = (1 - 0.5 * z) + cosTail;
  return ByQuadrant(turns.quadrant, s, c);
}

// 2^x for 1 <= x <= 6.01, within 4u relative. n = nearest(x) by the 1.5 * 2^52
// shift and x - n (|x - n| <= 1/2) are exact; p = (x - n) ln 2 rounds twice,
// 2u relative, so |p| <= 0.347 moves e^p by 0.7u. e^p by Horner's scheme on
// its Taylor series to p^13/13!, which leaves out below 0.1u: each inner step
// adds a term at most |p|/(k + 1) <= 0.17 of its coefficient, so the inner
// value keeps a relative error below 1.8u, and the last two steps (|p h| at
// most 0.21 and 0.41, e^p >= 0.707) bring it below 2.6u. 2^n is set in the
// exponent's bits, exactly. In all below 3.4u.
template <class D>
[[gnu::always_inline]] inline D FastExp2(D x) noexcept {
  constexpr double kShift = 0x1.8p52;
  constexpr double kLn2 = 0x1.62e42fefa39efp-1;
  const D shifted = x + kShift;
  const D n = shifted - kShift;
  const D p = (x - n) * kLn2;
  D h = D{} + 1.0 / 6227020800.0;  // 1/13!
  h = 1.0 / 479001600.0 + p * h;
  h = 1.0 / 39916800.0 + p * h;
  h = 1.0 / 3628800.0 + p * h;
  h = 1.0 / 362880.0 + p * h;
  h = 1.0 / 40320.0 + p * h;
  h = 1.0 / 5040.0 + p * h;
  h = 1.0 / 720.0 + p * h;
  h = 1.0 / 120.0 + p * h;
  h = 1.0 / 24.0 + p * h;
  h = 1.0 / 6.0 + p * h;
  h = 0.5 + p * h;
  h = 1.0 + p * h;
  h = 1.0 + p * h;
  const BitsOf<D> scale = (lanes::Bits(shifted) - std::bit_cast<std::uint64_t>(kShift) + 1023) << 52;
  return h * lanes::FromBits(scale);
}

// ln x for 2 <= x <= 7.01, within 8u absolute. x = 2^e m with m in
// [sqrt(1/2), sqrt 2), e in 1..3, both exact; s = (m - 1)/(m + 1) (m - 1 exact)
// rounds twice, |s| <= 0.1716; ln m = 2 atanh s = 2s + 2s z (1/3 + z/5 + ...
// + z^8/19), z = s^2, leaves out below 1e-17. The series' tail is below 0.01
// of 2s, so ln m (at most 0.347) is within 3.1u relative, 1.1u absolute;
// e ln 2 rounds twice, 4.2u for e <= 3; the last addition, below 1.95, 2u.
template <class D>
[[gnu::always_inline]] inline D FastLog(D x) noexcept {
  constexpr double kLn2 = 0x1.62e42fefa39efp-1;
  constexpr double kSqrt2 = 0x1.6a09e667f3bcdp0;
  constexpr double kShift52 = 0x1p52;
  using Bits = BitsOf<D>;
  const Bits bits = lanes::Bits(x);
  const Bits unit = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;  // in [1, 2)
  // In integers, so that the loop stays free of branches: halving is one off
  // the exponent, and the biased exponent becomes a double by the 2^52 shift.
  const Bits above = OneWhere(unit > std::bit_cast<std::uint64_t>(kSqrt2));
  const D m = lanes::FromBits(unit - (above << 52));
  const D e = lanes::FromBits(((bits >> 52) + above) | std::bit_cast<std::uint64_t>(kShift52)) - (kShift52 + 1023);
  const D s = (m - 1) / (m + 1);
  const D z = s * s;
  D tail = D{} + 1.0 / 19;
  tail = 1.0 / 17 + z * tail;
  tail = 1.0 / 15 + z * tail;
  tail = 1.0 / 13 + z * tail;
  tail = 1.0 / 11 + z * tail;
  tail = 1.0 / 9 + z * tail;
  tail = 1.0 / 7 + z * tail;
  tail = 1.0 / 5 + z * tail;
  tail = 1.0 / 3 + z * tail;
  const D twoS = 2 * s;
  return e * kLn2 + (twoS + twoS * (z * tail));
}

// The glide's argument at r, as FastGlideBlock computes it.
template <GlideArgument kArgument, class D>
[[gnu::always_inline]] inline D FastGlideArgument(D r) noexcept {
  if constexpr (kArgument == GlideArgument::TwoPowR) return FastExp2(r);
  if constexpr (kArgument == GlideArgument::RSquared) return r * r;
  if constexpr (kArgument == GlideArgument::RCubed) return (r * r) * r;
  if constexpr (kArgument == GlideArgument::RFifth) {
    const D r2 = r * r;
    return (r2 * r2) * r;
  }
  if constexpr (kArgument == GlideArgument::RSeventh) {
    const D r2 = r * r;
    return (r2 * r2) * (r2 * r);
  }
  if constexpr (kArgument == GlideArgument::LnGlide) {
    const D g = FastLog(r + 1) + r;
    return g * g;
  }
  return r;
}

}  // namespace kivora::render::detail
