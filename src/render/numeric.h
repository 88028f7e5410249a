// The numeric helpers of the render, each with the exact rounding the
// sound's bytes depend on.
#pragma once

#include <cstdint>

namespace kivora::render {

// Nearest byte, halves to even (127.5 -> 128, 128.5 -> 128). Precondition:
// 0 <= v <= 255.
std::uint8_t ToByte(double v);

// T(s): what formatting with "%.15g" and parsing back gives, i.e. s rounded
// to 15 significant decimal digits (ties to even on the exact binary value).
// Fast path; DecimalRoundTripSlow is the plain text round trip it must match.
double DecimalRoundTrip(double s);
double DecimalRoundTripSlow(double s);

// x Mod y: both operands rounded half-to-even to 32-bit signed integers, then
// the truncating remainder with the sign of the dividend (-7 Mod 3 = -1).
// Throws RenderError(Overflow) when an operand does not fit in 32 bits and
// RenderError(DivisionByZero) when y rounds to 0.
std::int32_t Mod(double x, double y);

// -1, 0 or +1. Inline: the render's loops call it per sample.
inline double Sgn(double x) noexcept { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

}  // namespace kivora::render
