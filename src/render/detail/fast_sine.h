// Internal to the render: a sine for whole blocks of arguments that the
// compiler vectorises, within a proven distance of the render's own Sin
// (render/math), about twice as fast. The render never stores its
// value: a sample whose byte could depend on the difference is recomputed
// with Sin (see render.cpp).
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
enum class SineVariant { Baseline, Avx2 };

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
inline std::uint64_t NotPositive(double d) noexcept { return (std::bit_cast<std::uint64_t>(d) - 1) >> 63; }

// The kernels, inlined into each variant's loops.
inline double FastSine(double x) noexcept {
  constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
  constexpr double kShift = 0x1.8p52;
  constexpr double kC1 = 0x1.921fb54p+0;  // 27 bits
  constexpr double kC2 = 0x1.10b461p-30;  // 25 bits
  constexpr double kC3 = 0x1.a62633145c06ep-58;
  constexpr double kS3 = -0x1.5555555555555p-3, kS5 = 0x1.1111111111111p-7, kS7 = -0x1.a01a01a01a01ap-13,
                   kS9 = 0x1.71de3a556c734p-19, kS11 = -0x1.ae64567f544e4p-26, kS13 = 0x1.6124613a86d09p-33,
                   kS15 = -0x1.ae7f3e733b81fp-41;
  constexpr double kC4 = 0x1.5555555555555p-5, kC6 = -0x1.6c16c16c16c17p-10, kC8 = 0x1.a01a01a01a01ap-16,
                   kC10 = -0x1.27e4fb7789f5cp-22, kC12 = 0x1.1eed8eff8d898p-29, kC14 = -0x1.93974a8c07c9dp-37,
                   kC16 = 0x1.ae7f3e733b81fp-45;
  const double shifted = x * kTwoOverPi + kShift;
  const double k = shifted - kShift;
  // The low bits of the shifted value hold k mod 4: which of +-sin, +-cos.
  const std::uint64_t quadrant = std::bit_cast<std::uint64_t>(shifted);
  const double r = ((x - k * kC1) - k * kC2) - k * kC3;
  const double z = r * r;
  const double sinTail = z * (kS3 + z * (kS5 + z * (kS7 + z * (kS9 + z * (kS11 + z * (kS13 + z * kS15))))));
  const double s = r + r * sinTail;
  const double cosTail = z * z * (kC4 + z * (kC6 + z * (kC8 + z * (kC10 + z * (kC12 + z * (kC14 + z * kC16))))));
  const double c = (1 - 0.5 * z) + cosTail;
  const std::uint64_t useCos = 0 - (quadrant & 1);
  const std::uint64_t negate = (quadrant & 2) << 62;
  const std::uint64_t bits =
      ((std::bit_cast<std::uint64_t>(c) & useCos) | (std::bit_cast<std::uint64_t>(s) & ~useCos)) ^ negate;
  return std::bit_cast<double>(bits);
}

inline double FastSineSign(double x) noexcept {
  constexpr double kOneOverPi = 0x1.45f306dc9c883p-2;
  constexpr double kShift = 0x1.8p52;
  // pi in three parts: twice those of pi/2 above, so as exact.
  constexpr double kP1 = 0x1.921fb54p+1, kP2 = 0x1.10b461p-29, kP3 = 0x1.a62633145c06ep-57;
  const double shifted = x * kOneOverPi + kShift;
  const double k = shifted - kShift;
  const std::uint64_t odd = (std::bit_cast<std::uint64_t>(shifted) & 1) << 63;
  const double r = ((x - k * kP1) - k * kP2) - k * kP3;
  const double sign = r > kSineBound ? 1.0 : (r < -kSineBound ? -1.0 : 0.0);
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(sign) ^ odd);
}

}  // namespace kivora::render::detail
