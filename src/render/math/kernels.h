// Internal to the render's maths: the double-double steps and the kernels
// that the scalar functions and their block forms share, inlined into both so
// that a lane of a block does exactly the scalar operations. Notation: u is
// 2^-53, a "pair" hi + lo is a double-double, |lo| <= ulp(hi) / 2 or so.
#pragma once

#include <bit>
#include <cstdint>

#include "render/math/lanes.h"

namespace kivora::render::math::detail {

#include "render/math/tables.inc"

#define KIVORA_MATH_INLINE [[gnu::always_inline]] inline

// A kernel is written once over D, a double or a vector of four
// (render/math/lanes.h), so that a block's lanes do exactly the scalar
// operations.
using lanes::Bits;
using lanes::Bits4;
using lanes::BitsOf;
using lanes::Double4;
using lanes::FromBits;
using lanes::Mask4;
using lanes::Select;

// Both, either: && and || for one lane, & and | for four.
KIVORA_MATH_INLINE bool And(bool a, bool b) noexcept { return a && b; }
KIVORA_MATH_INLINE Mask4 And(Mask4 a, Mask4 b) noexcept { return a & b; }
KIVORA_MATH_INLINE bool Or(bool a, bool b) noexcept { return a || b; }
KIVORA_MATH_INLINE Mask4 Or(Mask4 a, Mask4 b) noexcept { return a | b; }
KIVORA_MATH_INLINE bool Any(bool mask) noexcept { return mask; }
KIVORA_MATH_INLINE bool Any(Mask4 mask) noexcept { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

template <class D>
struct PairOf {
  D hi, lo;
};
using Pair = PairOf<double>;

inline constexpr double kShift = 0x1.8p52;
// The bits of kShift + k for an integer |k| < 2^51 are kShiftBits + k.
inline constexpr std::uint64_t kShiftBits = 0x4338000000000000;

template <class D>
KIVORA_MATH_INLINE D Abs(D x) noexcept {
  return FromBits(Bits(x) & 0x7fffffffffffffff);
}

// Exact sums and products (Knuth, Dekker): hi + lo equals the exact result.
template <class D>
KIVORA_MATH_INLINE PairOf<D> FastTwoSum(D a, D b) noexcept {  // |a| >= |b| or a = 0
  const D s = a + b;
  return {s, b - (s - a)};
}
template <class D>
KIVORA_MATH_INLINE PairOf<D> TwoSum(D a, D b) noexcept {
  const D s = a + b;
  const D bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
template <class D>
KIVORA_MATH_INLINE PairOf<D> Split(D a) noexcept {  // |a| < 2^995
  const D c = 0x1.0000002p27 * a;  // 2^27 + 1
  const D hi = c - (c - a);
  return {hi, a - hi};
}
template <class D>
KIVORA_MATH_INLINE PairOf<D> TwoProduct(D a, D b) noexcept {
  const D p = a * b;
  const PairOf<D> as = Split(a);
  const PairOf<D> bs = Split(b);
  return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// ---- Sine and cosine ------------------------------------------------------

// x = k pi/2 + (hi + lo); quadrant's low two bits are k mod 4.
template <class D>
struct Reduced {
  BitsOf<D> quadrant;
  D hi, lo;
};

inline constexpr double kShortReductionLimit = 0x1p26;
inline constexpr double kCancellationLimit = 0x1p-25;

// Cody and Waite's reduction for |x| < 2^26, so |k| < 2^25.4. k * Part1,
// k * Part2 and k * Part3 are exact (27-bit parts); x - k Part1 and then
// - k Part2 are exact too (multiples of 2^-53 below 2 in magnitude), the
// third subtraction is kept exactly, and the fourth part adds its
// product with an error below 2^-107: |hi + lo - (x - k pi/2)| < 2^-105.
// So the pair is within 2^-80 of its value relative to it whenever
// ShortReductionHolds.
template <class D>
KIVORA_MATH_INLINE Reduced<D> ReduceShort(D x) noexcept {
  const D shifted = x * kTwoOverPi + kShift;
  const D k = shifted - kShift;
  const D a = (x - k * kPiOver2Part1) - k * kPiOver2Part2;
  // Fast two-sum suffices: where the pair holds, |a| > 2^-26 > |k Part3|.
  const PairOf<D> h = FastTwoSum(a, -(k * kPiOver2Part3));
  const PairOf<D> r = FastTwoSum(h.hi, h.lo - k * kPiOver2Part4);
  return {Bits(shifted), r.hi, r.lo};
}

// k = 0 below 1/2, where the pair is x itself; otherwise the pair must not
// have cancelled below 2^-25, which happens only within 2^-25 of k pi/2.
template <class D>
KIVORA_MATH_INLINE auto ShortReductionHolds(D x, const Reduced<D>& r) noexcept {
  return And(Abs(x) < kShortReductionLimit, Or(Abs(x) < 0.5, Abs(r.hi) >= kCancellationLimit));
}

// Payne and Hanek's reduction, for finite |x| >= 1/2: x = m 2^e with m an
// integer below 2^53, times eight words of 2/pi from the first whose product
// can reach the bits below 4 (the earlier words give multiples of 4), in
// exact integer arithmetic. The fraction after the binary point is kept to
// 192 bits and is exact to 2^-170; the fraction of any double is at least
// 2^-62 from 0, so the pair times pi/2 is within 2^-100 of the reduced value
// relative to it.
inline Reduced<double> ReduceLong(double x) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const std::uint64_t m = (bits & 0x000fffffffffffff) | 0x0010000000000000;
  const int first = e >= 34 ? (e - 2) / 32 : 0;
  std::uint32_t p[10] = {};
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint64_t half = pass == 0 ? (m & 0xffffffff) : (m >> 32);
    std::uint64_t carry = 0;
    for (int k = 0; k < 8; ++k) {
      const std::uint64_t t = half * kTwoOverPiWords[first + 7 - k] + p[k + pass] + carry;
      p[k + pass] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    p[8 + pass] = static_cast<std::uint32_t>(carry);
  }
  // p = x * 2/pi (mod 4) * 2^point.
  const int point = 32 * (first + 8) - e;
  auto bitsAt = [&p](int position) {
    const int word = position >> 5;
    const std::uint64_t low = word < 10 ? p[word] : 0;
    const std::uint64_t high = word + 1 < 10 ? p[word + 1] : 0;
    return static_cast<std::uint32_t>(((high << 32) | low) >> (position & 31));
  };
  std::uint64_t quadrant = bitsAt(point) & 3;
  std::uint32_t fraction[6];
  for (int k = 0; k < 6; ++k) fraction[k] = bitsAt(point - 32 * (k + 1));
  // The nearest k: a fraction of 1/2 or more counts from the next multiple.
  const bool upper = (fraction[0] >> 31) != 0;
  if (upper) {
    quadrant = (quadrant + 1) & 3;
    std::uint64_t carry = 1;
    for (int k = 5; k >= 0; --k) {
      const std::uint64_t t = static_cast<std::uint64_t>(~fraction[k]) + carry;
      fraction[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  Pair f{0, 0};
  double scale = 0x1p-192;
  for (int k = 5; k >= 0; --k, scale *= 0x1p32) {
    const Pair s = TwoSum(static_cast<double>(fraction[k]) * scale, f.hi);
    f = {s.hi, f.lo + s.lo};
  }
  f = FastTwoSum(f.hi, f.lo);
  Pair r = TwoProduct(f.hi, kPiOver2Hi);
  r = FastTwoSum(r.hi, r.lo + (f.hi * kPiOver2Lo + f.lo * kPiOver2Hi));
  if (upper != (x < 0)) r = {-r.hi, -r.lo};
  if (x < 0) quadrant = (4 - quadrant) & 3;
  return {quadrant, r.hi, r.lo};
}

template <class D>
struct TrigLanes {
  D aHi, aLo, bHi, bLo;
};
KIVORA_MATH_INLINE TrigLanes<double> LoadTrig(std::uint64_t row) noexcept {
  const TrigRow& e = kTrigRows[row];
  return {e.aHi, e.aLo, e.bHi, e.bLo};
}
KIVORA_MATH_INLINE TrigLanes<Double4> LoadTrig(Bits4 row) noexcept {
  TrigLanes<Double4> t;
  for (int k = 0; k < 4; ++k) {
    const TrigRow& e = kTrigRows[row[k]];
    t.aHi[k] = e.aHi;
    t.aLo[k] = e.aLo;
    t.bHi[k] = e.bHi;
    t.bLo[k] = e.bLo;
  }
  return t;
}

// sin(k pi/2 + r) for r = hi + lo, |hi| <= pi/4 + 2^-26, lo within an ulp of
// hi. With j = nearest(128 hi) and t = hi - j/128 (exact, |t| <= 2^-8), the
// row gives a + b t (a, b as pairs), so the value is
//   a + b t + a (cos t - 1) + b (sin t - t),
// b_hi t_hi an exact product, the rest in doubles. Taylor series to t^6 and
// t^7 leave out below 2^-79 and 2^-90 relative; the largest rounding is that
// of the two small series, about 2^-68 relative to the result (|a + b t| is at
// least 2^-8 unless j = 0, where the sine's series is relative to t).
template <class D>
KIVORA_MATH_INLINE D SinOfReduced(BitsOf<D> quadrant, D hi, D lo) noexcept {
  const D jShifted = hi * 128 + kShift;
  const D j = jShifted - kShift;
  const D t = hi - j * 0x1p-7;
  const BitsOf<D> row = (Bits(jShifted) - kShiftBits) + 101 + 203 * (quadrant & 1);
  const TrigLanes<D> e = LoadTrig(row);
  const D z = t * t;
  const D cosMinusOne = z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720))) - t * lo;
  const D sinMinusT = t * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040))) - 0.5 * z * lo;
  const PairOf<D> bt = TwoProduct(e.bHi, t);
  const PairOf<D> s = FastTwoSum(e.aHi, bt.hi);
  const D small = e.aHi * cosMinusOne + e.bHi * sinMinusT;
  const D low = s.lo + (bt.lo + (e.aLo + (e.bHi * lo + (e.bLo * t + small))));
  const D value = s.hi + low;
  return FromBits(Bits(value) ^ ((quadrant & 2) << 62));
}

// Below 2^-26, sin x rounds to x (x^3/6 is under a quarter ulp).
inline constexpr double kSinIsX = 0x1p-26;

// ---- Logarithm --------------------------------------------------------------

// ln x = exponent ln 2 + mantissa for a positive normal x, |mantissa| < 0.35.
template <class D>
struct LogParts {
  D exponent;
  PairOf<D> mantissa;
};

template <class D>
struct LogLanes {
  D inverse, logHi, logLo, shift;
};
KIVORA_MATH_INLINE LogLanes<double> LoadLog(std::uint64_t row) noexcept {
  const LogRow& e = kLogRows[row];
  return {e.inverse, e.logHi, e.logLo, e.shift};
}
KIVORA_MATH_INLINE LogLanes<Double4> LoadLog(Bits4 row) noexcept {
  LogLanes<Double4> t;
  for (int k = 0; k < 4; ++k) {
    const LogRow& e = kLogRows[row[k]];
    t.inverse[k] = e.inverse;
    t.logHi[k] = e.logHi;
    t.logLo[k] = e.logLo;
    t.shift[k] = e.shift;
  }
  return t;
}

// x = 2^e m, m in [1, 2), row j nearest m: ln m = log_j + ln(1 + u), u =
// m inverse_j - 1 exactly as the pair (p - 1, p_lo), |u| <= 2^-8. ln(1 + u)
// = u - u^2/2 + u^3 (1/3 - u/4 + ... + u^6/9) leaves out below 2^-83; u^2/2
// is kept exactly, the rest rounds below 2^-78 absolute.
template <class D>
KIVORA_MATH_INLINE LogParts<D> LogOfNormal(D x) noexcept {
  const BitsOf<D> bits = Bits(x);
  // The biased exponent as a double, without a 64-bit integer conversion.
  const D biased = FromBits((bits >> 52) | 0x4330000000000000) - 0x1p52;
  const D m = FromBits((bits & 0x000fffffffffffff) | 0x3ff0000000000000);
  const D jShifted = (m - 1) * 128 + kShift;
  const LogLanes<D> row = LoadLog(Bits(jShifted) - kShiftBits);
  const PairOf<D> p = TwoProduct(m, row.inverse);
  const D uh = p.hi - 1;  // exact: p is within 2^-7 of 1
  const D ul = p.lo;
  const PairOf<D> square = TwoProduct(uh, uh);
  const D tail =
      uh * square.hi *
      (1.0 / 3 + uh * (-1.0 / 4 + uh * (1.0 / 5 + uh * (-1.0 / 6 + uh * (1.0 / 7 + uh * (-1.0 / 8 + uh * (1.0 / 9)))))));
  const D slope = ul * ((1 - uh) + square.hi);  // ul / (1 + u)
  const PairOf<D> s1 = TwoSum(row.logHi, uh);
  const PairOf<D> s2 = TwoSum(s1.hi, -0.5 * square.hi);
  const D low = (s1.lo + s2.lo) + (row.logLo + ((-0.5 * square.lo + slope) + tail));
  return {(biased - 1023) + row.shift, {s2.hi, low}};
}

template <class D>
KIVORA_MATH_INLINE D LogFromParts(const LogParts<D>& parts) noexcept {
  const PairOf<D> s = TwoSum(parts.exponent * kLn2Hi42, parts.mantissa.hi);
  return s.hi + (s.lo + (parts.mantissa.lo + parts.exponent * kLn2Lo42));
}

template <class D>
KIVORA_MATH_INLINE auto IsPositiveNormal(D x) noexcept {
  return And(x >= 0x1p-1022, x <= 0x1.fffffffffffffp1023);
}

// ---- Power ------------------------------------------------------------------

// log2 x = exponent + mantissa / ln 2, as a pair.
template <class D>
KIVORA_MATH_INLINE PairOf<D> Log2(const LogParts<D>& parts) noexcept {
  PairOf<D> q = TwoProduct(parts.mantissa.hi, D{} + kInvLn2Hi);
  q.lo += parts.mantissa.hi * kInvLn2Lo + parts.mantissa.lo * kInvLn2Hi;
  const PairOf<D> s = TwoSum(parts.exponent, q.hi);
  return FastTwoSum(s.hi, s.lo + q.lo);
}

// Beyond these the power is 0 or infinite whatever the low bits.
inline constexpr double kExp2High = 1024;
inline constexpr double kExp2Low = -1080;

KIVORA_MATH_INLINE Pair LoadExp2(std::uint64_t row) noexcept { return {kExp2Rows[row].hi, kExp2Rows[row].lo}; }
KIVORA_MATH_INLINE PairOf<Double4> LoadExp2(Bits4 row) noexcept {
  PairOf<Double4> t;
  for (int k = 0; k < 4; ++k) {
    t.hi[k] = kExp2Rows[row[k]].hi;
    t.lo[k] = kExp2Rows[row[k]].lo;
  }
  return t;
}

// 2^(hi + lo) for kExp2Low <= hi < kExp2High: k = nearest(128 hi), n = k >> 7,
// j = k & 127, f = hi - k/128 + lo (|f| <= 2^-8), p = f ln 2 as a pair; e^p
// = 1 + p + p^2/2 + p^3 (1/6 + ... + p^4/5040) leaves out below 2^-83, p^2/2
// exact, then times 2^(j/128) from the row and 2^n in two exact steps, so
// that a result below the normal range is rounded once.
template <class D>
KIVORA_MATH_INLINE D Exp2(D hi, D lo) noexcept {
  using B = BitsOf<D>;
  const D kShifted = hi * 128 + kShift;
  const D kd = kShifted - kShift;
  const B k = Bits(kShifted) - kShiftBits;
  const D fh = hi - kd * 0x1p-7;
  PairOf<D> p = TwoProduct(fh, D{} + kLn2Hi);
  p.lo += fh * kLn2Lo + lo * kLn2Hi;
  const PairOf<D> square = TwoProduct(p.hi, p.hi);
  const D tail =
      p.hi * square.hi * (1.0 / 6 + p.hi * (1.0 / 24 + p.hi * (1.0 / 120 + p.hi * (1.0 / 720 + p.hi * (1.0 / 5040)))));
  const PairOf<D> q = FastTwoSum(p.hi, 0.5 * square.hi);
  const D qLow = q.lo + (p.lo + ((0.5 * square.lo + p.hi * p.lo) + tail));
  const PairOf<D> row = LoadExp2(k & 127);
  const PairOf<D> m = TwoProduct(row.hi, q.hi);
  const PairOf<D> s = FastTwoSum(row.hi, m.hi);
  const D value = s.hi + (s.lo + (m.lo + (row.lo + (row.hi * qLow + row.lo * q.hi))));
  // n = k >> 7 (arithmetic, k >= -2^18) in two halves, each a normal power
  // of two: the offset keeps the shifts on non-negative values.
  const B n = ((k + (B{} + (1u << 20))) >> 7) - (B{} + (1u << 13));
  const B n1 = ((n + (B{} + (1u << 13))) >> 1) - (B{} + (1u << 12));
  const B n2 = n - n1;
  const D scale1 = FromBits((n1 + 1023) << 52);
  const D scale2 = FromBits((n2 + 1023) << 52);
  return value * scale1 * scale2;
}

// y log2 x as a pair, for a positive normal x and |y| < 2^995 (so that the
// product is exact); the caller handles a result beyond the range of Exp2.
template <class D>
KIVORA_MATH_INLINE PairOf<D> PowExponent(const LogParts<D>& parts, D y) noexcept {
  const PairOf<D> l = Log2(parts);
  PairOf<D> w = TwoProduct(y, l.hi);
  w.lo += y * l.lo;
  return w;
}

// x^n for an integral 1 <= n <= kIntegerPowerMax and 2^-30 <= |x| <= 2^30,
// by squaring and multiplying pairs: at most ten steps of relative error
// 2^-104, then one rounding.
inline constexpr double kIntegerPowerMax = 32;
template <class D>
KIVORA_MATH_INLINE auto IntegerPowerApplies(D x) noexcept {
  return And(Abs(x) >= 0x1p-30, Abs(x) <= 0x1p30);
}
template <class D>
KIVORA_MATH_INLINE D IntegerPower(D x, int n) noexcept {
  int bit = 5;
  while (bit > 0 && !((n >> bit) & 1)) --bit;
  PairOf<D> acc{x, D{}};
  for (--bit; bit >= 0; --bit) {
    const PairOf<D> sq = TwoProduct(acc.hi, acc.hi);
    acc = FastTwoSum(sq.hi, sq.lo + 2 * acc.hi * acc.lo);
    if ((n >> bit) & 1) {
      const PairOf<D> t = TwoProduct(acc.hi, x);
      acc = FastTwoSum(t.hi, t.lo + acc.lo * x);
    }
  }
  return acc.hi;
}

}  // namespace kivora::render::math::detail
