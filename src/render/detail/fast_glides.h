// Internal to the render: the glides of the sums (sin(2^r), sin(r^3), ...)
// for whole runs of r, within a proven distance of their exact values
// (Sin of Pow and Log, render/math), several times faster. The term tables
// keep a sum's rest built from these; the fast render certifies every byte
// that could depend on the difference and recomputes it exactly (render.cpp).
#pragma once

#include <cstdint>

namespace kivora::render::detail {

// The argument of a glide's sine, as a function of the ramp r.
enum class GlideArgument : std::uint8_t { TwoPowR, RSquared, RCubed, RFifth, RSeventh, LnGlide };

// out[j] = GlideSine of the argument at r[j], for 1 <= r[j] <= 6 (1 + 2^-50).
// Compiled for the fast sine's variants, whose bits are the same.
void FastGlideBlock(GlideArgument argument, const double* r, double* out, int count) noexcept;

// Distances, with u = 2^-53 and r <= 6 (1 + 2^-50), for the ramp's range.
// Pow and Log are taken within one ulp (2u relative) of the true values,
// Sin within one ulp of sin, GlideSine within 7.6e-12 of sin
// (fast_kernels.h; every argument here is below 2^19, well inside its
// reduction's range); sin is 1-Lipschitz, so a glide's error is 7.7e-12 plus
// the distance of its fast argument from the exact one:
//  - r^2: r * r is Pow(r, 2) itself;
//  - r^n by products ((r r) r; (r^2)^2 r; (r^2)^2 (r^2 r)) carries each
//    product's rounding once for every time its result is a factor: r^3
//    two, r^5 four (r^2's twice), r^7 six (r^2's three times), so within
//    k u r^n of r^n for k = 2, 4, 6 (n - 1); Pow is within 2u r^n: (k + 2)
//    u r^n, so r^3: 4u 216.1, r^5: 6u 7777, r^7: 8u 279937;
//  - 2^r: FastExp2 within 4u relative (fast_kernels.h), Pow within 2u: 6u 64.01;
//  - (ln(r + 1) + r)^2: FastLog within 8u of ln x for the same x = r + 1
//    (fast_kernels.h), Log within one ulp (3.9u): 12u apart; adding r rounds each
//    below 8 by at most 4u: the two g within 20u; g'^2 - g^2 <= 15.9 * 20u,
//    and each square rounds by at most 32u: 382u.
inline constexpr double kGlideSineError = 7.7e-12;
inline constexpr double kUnit = 0x1p-53;
constexpr double GlideError(GlideArgument argument) noexcept {
  switch (argument) {
    case GlideArgument::TwoPowR:
      return kGlideSineError + 6 * kUnit * 64.01;
    case GlideArgument::RSquared:
      return kGlideSineError;
    case GlideArgument::RCubed:
      return kGlideSineError + 4 * kUnit * 216.1;
    case GlideArgument::RFifth:
      return kGlideSineError + 6 * kUnit * 7777;
    case GlideArgument::RSeventh:
      return kGlideSineError + 8 * kUnit * 279937;
    case GlideArgument::LnGlide:
      return kGlideSineError + 382 * kUnit;
  }
  return 1;
}

}  // namespace kivora::render::detail
