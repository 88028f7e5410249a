// Internal to the render: a sine for whole blocks of arguments that the
// compiler vectorises (the kernel is in detail/fast_kernels.h), within a
// proven distance of the render's own Sin (render/math), about twice as
// fast. No byte rests on the difference: a sample whose byte could depend on
// it is recomputed with Sin (see render.cpp).
#pragma once

#include <bit>
#include <cstdint>

namespace kivora::render::detail {

// |SineBlock(a) - Sin(a)| <= kSineBound for every finite a. Derivation,
// with u = 2^-53, beside the kernel:
//  - Reduction: k = nearest(a * 2/pi) by the 1.5 * 2^52 shift, r = a - k * pi/2
//    with pi/2 in three parts; C1 (27 bits) and C2 (25 bits) times k (below
//    2^25 for |a| <= kSineMaxArgument) are exact products, k * (pi/2 - C1) is
//    below 1/32, so each of the three subtractions has a result below 1 and
//    an error below u; k * C3 (error below 2^-80) and the 4e-35 left of pi/2
//    add nothing visible: |r - (a - k pi/2)| <= 3.4e-16, and |r| < 0.79.
//  - Polynomials: Taylor series of sin to r^15 and cos to r^16, whose first
//    omitted terms are below 0.79^17/17! = 5.1e-17 and 0.79^18/18! = 2.2e-18;
//    coefficients 1/k! rounded to doubles add below 1e-17.
//  - Evaluation: the tail r^3 P(r^2) is below 0.085 and Horner's scheme on
//    alternating, shrinking terms keeps its relative error below 20 u, so
//    below 1.9e-16; the last addition adds u. cos: 1 - r^2/2 and z^2 Q(z)
//    each below 1, three roundings: below 3.4e-16.
//  - So the kernel is within 7e-16 of sin(a); Sin is within 1 ulp (1.1e-16)
//    of it. Their distance is below 8.2e-16; kSineBound is 2^-48 = 3.55e-15,
//    over four times that. Arguments beyond kSineMaxArgument take Sin itself.
inline constexpr double kSineBound = 0x1p-48;
inline constexpr double kSineMaxArgument = 0x1p25;

// The variants the kernel is compiled for. Their results are bit for bit the
// same (the same operations, no fused multiply-add); only the speed differs.
enum class SineVariant { Baseline, Avx2, Avx512 };

bool SineVariantSupported(SineVariant variant) noexcept;
// The variant SineBlock uses: the best the CPU supports unless one is forced.
SineVariant ActiveSineVariant() noexcept;
// For tests and benchmarks: use this variant from now on (it must be
// supported). Not meant to be called while renders run; tests force one
// through ScopedSineVariant.
void ForceSineVariant(SineVariant variant) noexcept;
void ResetSineVariant() noexcept;

// Forces a variant for its lifetime, then goes back to the best one.
class ScopedSineVariant {
 public:
  explicit ScopedSineVariant(SineVariant variant) noexcept { ForceSineVariant(variant); }
  ~ScopedSineVariant() { ResetSineVariant(); }
  ScopedSineVariant(const ScopedSineVariant&) = delete;
  ScopedSineVariant& operator=(const ScopedSineVariant&) = delete;
};

// out[j] = sin(a[j]) within kSineBound, for j < count and finite a[j].
void SineBlock(const double* a, double* out, int count) noexcept;

// The render's phases and their sines in one pass: for j < count,
// phase[j] = (((start + j) * f[j]) / divisor) * slider, in that grouping, and
// out[j] = sin(phase[j]) within kSineBound.
void PhaseSineBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept;

// The same phases, and out[j] = Sgn(Sin(phase[j])) where the reduced
// argument shows it beyond doubt, 0 where the caller must ask Sin.
// With k = nearest(x/pi) and r = x - k pi reduced as below (within 3.4e-16,
// |r| < 1.58), sin x = (-1)^k sin r has the sign of (-1)^k r whenever
// |r| > kSineBound; Sin's value, within an ulp of a value that is
// never 0 for x != 0, has that sign too.
void PhaseSignBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept;

// 1 unless d > 0, in a 64-bit lane, so that an OR over a block vectorises
// where a bool would not. d must not be -0 or NaN (a difference of two
// finite doubles never is -0 unless both are zeros of opposite signs).
[[gnu::always_inline]] inline std::uint64_t NotPositive(double d) noexcept {
  return (std::bit_cast<std::uint64_t>(d) - 1) >> 63;
}

}  // namespace kivora::render::detail
