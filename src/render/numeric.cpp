#include "render/numeric.h"

#include <array>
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
  std::from_chars(text.data(), written.ptr, parsed, std::chars_format::general);
  return parsed;
}

namespace {

// Powers of ten that are exact doubles.
constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr double kLog10Of2 = 0.30102999566398119521;

}  // namespace

// Rounds a * 10^k to a 15-digit integer q with the exact product (error-free
// through fma), halves to even, and divides back: q and 10^k are exact, so
// the one correctly rounded division gives what parsing the 15 digits gives.
// Values whose scale needs a power of ten beyond 10^22, or that are 10^15 or
// larger, take the text round trip; the render never produces them.
double DecimalRoundTrip(double s) {
  if (s == 0 || !std::isfinite(s)) return s;
  const double a = std::fabs(s);
  int binaryExponent = 0;
  std::frexp(a, &binaryExponent);
  int k = 14 - static_cast<int>(std::floor((binaryExponent - 1) * kLog10Of2));
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (k < 0 || k > 22) return DecimalRoundTripSlow(s);
    const double scale = kPow10[static_cast<std::size_t>(k)];
    const double p = a * scale;
    if (p >= 1e15) {
      --k;
      continue;
    }
    if (p < 1e14) {
      ++k;
      continue;
    }
    const double error = std::fma(a, scale, -p);  // a * scale == p + error exactly
    const double floorP = std::floor(p);
    // p carries at least 1/8 resolution here, so the distance to the half is
    // exact and, when non-zero, larger than |error|.
    const double aboveHalf = (p - floorP) - 0.5;
    double q = floorP;
    if (aboveHalf > 0 || (aboveHalf == 0 && error > 0)) {
      q = floorP + 1;
    } else if (aboveHalf == 0 && error == 0 && std::fmod(floorP, 2.0) != 0) {
      q = floorP + 1;
    }
    const double result = q / scale;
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

double Sgn(double x) {
  if (x > 0) return 1.0;
  if (x < 0) return -1.0;
  return 0.0;
}

}  // namespace kivora::render
