#include "render/numeric.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "render/errors.h"

namespace kivora::render {

std::uint8_t ToByte(double v) {
  // nearbyint follows the default rounding mode: nearest, halves to even.
  return static_cast<std::uint8_t>(std::nearbyint(v));
}

double DecimalRoundTripSlow(double s) {
  std::array<char, 64> text{};
  auto written = std::to_chars(text.data(), text.data() + text.size(), s, std::chars_format::general, 15);
  double parsed = 0;
  // from_chars, not strtod: the window's locale may use a decimal comma.
  const auto result = std::from_chars(text.data(), written.ptr, parsed, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // What strtod gives: the 15 digits of the largest doubles round past it.
    return std::fabs(s) > 1 ? std::copysign(HUGE_VAL, s) : std::copysign(0.0, s);
  }
  return parsed;
}

namespace {

// Powers of ten that are exact doubles, with their Veltkamp halves for the
// error-free product.
struct SplitPower {
  double value, high, low;
};

constexpr SplitPower Split(double v) {
  const double c = 134217729.0 * v;  // 2^27 + 1
  const double high = c - (c - v);
  return {v, high, v - high};
}

constexpr std::array<SplitPower, 23> kPow10 = {
    Split(1e0),  Split(1e1),  Split(1e2),  Split(1e3),  Split(1e4),  Split(1e5),  Split(1e6),  Split(1e7),
    Split(1e8),  Split(1e9),  Split(1e10), Split(1e11), Split(1e12), Split(1e13), Split(1e14), Split(1e15),
    Split(1e16), Split(1e17), Split(1e18), Split(1e19), Split(1e20), Split(1e21), Split(1e22)};

constexpr double kRoundingShift = 4503599627370496.0;  // 2^52

// a * b - fl(a * b), exactly (Dekker); no fma instruction needed.
inline double ProductError(double a, double product, const SplitPower& b) {
  const double c = 134217729.0 * a;
  const double aHigh = c - (c - a);
  const double aLow = a - aHigh;
  return ((aHigh * b.high - product) + aHigh * b.low + aLow * b.high) + aLow * b.low;
}

}  // namespace

// Rounds a * 10^k to a 15-digit integer q as the exact product would round,
// halves to even, and divides back: q and 10^k are exact, so the one
// correctly rounded division gives what parsing the 15 digits gives. Values
// that would need a power of ten beyond 10^22, or are 10^15 or larger, take
// the text round trip; the render never produces them.
double DecimalRoundTrip(double s) {
  const double a = std::fabs(s);
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(a) >> 52);
  if (biased == 0 || biased == 0x7FF) return s == 0 ? s : DecimalRoundTripSlow(s);
  // floor((e - 1) * log10 2) for |e| < 1650, by the usual fixed-point trick;
  // it may be one too low or high, which the loop corrects.
  int k = 14 - (((biased - 1023) * 78913) >> 18);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (k < 0 || k > 22) break;
    const SplitPower& scale = kPow10[static_cast<std::size_t>(k)];
    const double p = a * scale.value;
    if (p >= 1e15) {
      --k;
      continue;
    }
    if (p < 1e14) {
      ++k;
      continue;
    }
    // Adding and removing 2^52 rounds p to an integer, halves to even. p is
    // below 2^50, so it resolves eighths and its distance to any other half
    // exceeds its rounding error: only when p lies exactly on a half can the
    // exact product fall on the other side, and then that error decides.
    double q = (p + kRoundingShift) - kRoundingShift;
    const double offset = p - q;
    if (offset == 0.5 || offset == -0.5) [[unlikely]] {
      const double error = ProductError(a, p, scale);  // a * 10^k == p + error
      if (offset == 0.5 && error > 0) q += 1;
      if (offset == -0.5 && error < 0) q -= 1;
    }
    const double result = q / scale.value;
    return s < 0 ? -result : result;
  }
  return DecimalRoundTripSlow(s);
}

std::int32_t Mod(double x, double y) {
  auto toInt32 = [](double v, const char* operand) {
    const double rounded = std::nearbyint(v);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
      throw RenderError(RenderError::Kind::Overflow,
                        std::string("overflow: Mod ") + operand + " " + std::to_string(v) +
                            " does not fit in a 32-bit integer");
    }
    return static_cast<std::int32_t>(rounded);
  };
  const std::int32_t a = toInt32(x, "dividend");
  const std::int32_t b = toInt32(y, "divisor");
  if (b == 0) throw RenderError(RenderError::Kind::DivisionByZero, "division by zero: Mod divisor is 0");
  if (b == -1) return 0;  // INT32_MIN % -1 would trap
  return a % b;
}

}  // namespace kivora::render
