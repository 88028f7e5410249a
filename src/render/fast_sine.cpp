/*
 * Computes sines, or only their signs, over blocks of arguments or of phases built from the pitch
 * factors f. Each public block function runs its loop in the variant held by one process-wide
 * atomic, then a scalar pass replaces the results whose argument lies at or beyond
 * kSineMaxArgument. SineBlock makes that pass every time, while the phase functions make it only
 * when their loop reports such an element. The atomic starts at the widest variant the CPU
 * supports and can be forced or reset.
 */
#include "render/detail/fast_sine.h"

#include <atomic>
#include <cmath>

#include "render/detail/fast_kernels.h"
#include "render/math/math.h"
#include "render/math/variant.h"

namespace kivora::render::detail {

namespace {

// The loops, inlined into each variant so that each is compiled for its
// instruction set. Plain loops of the one-lane kernels, which the compiler
// vectorises: on the phases that is faster than the eight-lane form.
[[gnu::always_inline]] inline void SineLoop(const double* __restrict a, double* __restrict out, int count) noexcept {
  for (int j = 0; j < count; ++j) out[j] = FastSine(a[j]);
}

// Returns nonzero when some phase lies beyond kSineMaxArgument.
template <double (*Kernel)(double) noexcept>
[[gnu::always_inline]] inline std::uint64_t PhaseLoop(std::int32_t start, const double* __restrict f,
                                                      double divisor, double slider, double* __restrict phase,
                                                      double* __restrict out, int count) noexcept {
  std::uint64_t beyond = 0;
  for (int j = 0; j < count; ++j) {
    // With start = 100, j = 3, f = 2, divisor = 4 and slider = 0.5 this gives 206 / 4 * 0.5 =
    // 25.75. Regrouping the operations could change the rounding and so the phase. start + j is a
    // 32-bit sum and must not overflow.
    const double x = (((start + j) * f[j]) / divisor) * slider;
    phase[j] = x;
    out[j] = Kernel(x);
    // Gathered by OR with no early exit, so each lane does the same work and one test after the
    // loop suffices.
    beyond |= NotPositive(kSineMaxArgument - std::fabs(x));
  }
  return beyond;
}

void BaselineSine(const double* a, double* out, int count) noexcept { SineLoop(a, out, count); }
std::uint64_t BaselinePhase(bool sign, std::int32_t start, const double* f, double divisor, double slider,
                            double* phase, double* out, int count) noexcept {
  if (sign) return PhaseLoop<FastSineSign<double>>(start, f, divisor, slider, phase, out, count);
  return PhaseLoop<FastSine<double>>(start, f, divisor, slider, phase, out, count);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_HAVE_AVX2_VARIANT 1
// The same operations four lanes at a time. No "fma" in the target: the
// products and sums stay separately rounded, so the bits equal the baseline's.
__attribute__((target("avx2"))) void Avx2Sine(const double* a, double* out, int count) noexcept {
  SineLoop(a, out, count);
}
__attribute__((target("avx2"))) std::uint64_t Avx2Phase(bool sign, std::int32_t start, const double* f,
                                                        double divisor, double slider, double* phase, double* out,
                                                        int count) noexcept {
  if (sign) return PhaseLoop<FastSineSign<double>>(start, f, divisor, slider, phase, out, count);
  return PhaseLoop<FastSine<double>>(start, f, divisor, slider, phase, out, count);
}
// Eight lanes at a time; the same source, so the same operations per lane.
__attribute__((target(KIVORA_AVX512_TARGET))) void Avx512Sine(const double* a, double* out, int count) noexcept {
  SineLoop(a, out, count);
}
__attribute__((target(KIVORA_AVX512_TARGET))) std::uint64_t Avx512Phase(bool sign, std::int32_t start,
                                                                        const double* f, double divisor,
                                                                        double slider, double* phase,
                                                                        double* out, int count) noexcept {
  if (sign) return PhaseLoop<FastSineSign<double>>(start, f, divisor, slider, phase, out, count);
  return PhaseLoop<FastSine<double>>(start, f, divisor, slider, phase, out, count);
}
#endif

SineVariant BestVariant() noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  // AVX-512 is asked for first: a CPU that has it also has AVX2, so the other order would never
  // select it.
  if (math::detail::CpuRunsAvx512()) return SineVariant::Avx512;
  if (__builtin_cpu_supports("avx2")) return SineVariant::Avx2;
#endif
  return SineVariant::Baseline;
}

std::atomic<SineVariant>& Active() noexcept {
  // Initialised on the first call, thread-safely, so it does not depend on the order in which
  // other files' statics are set up.
  static std::atomic<SineVariant> active{BestVariant()};
  return active;
}


// Beyond the reduction's exact range Sin's own value, or its sign.
template <class Exact>
void TakeSinBeyondRange(const double* a, double* out, int count, Exact exact) noexcept {
  for (int j = 0; j < count; ++j) {
    // The negated comparison also catches NaN and an argument equal to the limit. a is read after
    // out was filled, so the two must be different arrays.
    if (!(std::fabs(a[j]) < kSineMaxArgument)) out[j] = exact(a[j]);
  }
}

std::uint64_t Phase(bool sign, std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  switch (ActiveSineVariant()) {
    case SineVariant::Avx2:
      return Avx2Phase(sign, start, f, divisor, slider, phase, out, count);
    case SineVariant::Avx512:
      return Avx512Phase(sign, start, f, divisor, slider, phase, out, count);
    case SineVariant::Baseline:
      break;
  }
#endif
  return BaselinePhase(sign, start, f, divisor, slider, phase, out, count);
}

double ExactSine(double x) noexcept { return math::Sin(x); }
// Gives 0, neither sign, whatever the argument; PhaseSignBlock still leaves the phase itself in
// its phase array.
double UnsureSign(double) noexcept { return 0; }

}  // namespace

bool SineVariantSupported(SineVariant variant) noexcept {
  switch (variant) {
    case SineVariant::Baseline:
      return true;
    case SineVariant::Avx2:
#ifdef KIVORA_HAVE_AVX2_VARIANT
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case SineVariant::Avx512:
#ifdef KIVORA_HAVE_AVX2_VARIANT
      return math::detail::CpuRunsAvx512();
#else
      return false;
#endif
  }
  return false;
}

// Relaxed order suffices because the value guards no other data; the block functions load it anew
// on each call.
SineVariant ActiveSineVariant() noexcept { return Active().load(std::memory_order_relaxed); }

void ForceSineVariant(SineVariant variant) noexcept {
  // An unsupported variant is ignored without a report, since running its code could stop on an
  // illegal instruction; ActiveSineVariant tells what is in force.
  if (SineVariantSupported(variant)) Active().store(variant, std::memory_order_relaxed);
}

void ResetSineVariant() noexcept { Active().store(BestVariant(), std::memory_order_relaxed); }

void SineBlock(const double* a, double* out, int count) noexcept {
  switch (ActiveSineVariant()) {
#ifdef KIVORA_HAVE_AVX2_VARIANT
    case SineVariant::Avx2:
      Avx2Sine(a, out, count);
      break;
    case SineVariant::Avx512:
      Avx512Sine(a, out, count);
      break;
#endif
    default:
      BaselineSine(a, out, count);
  }
  // SineLoop reports nothing about its arguments, so the block is scanned here whichever variant
  // ran.
  TakeSinBeyondRange(a, out, count, ExactSine);
}

void PhaseSineBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
  // The second pass reads the arguments back from phase, so phase must be a real array of count
  // doubles, apart from f and out.
  if (Phase(false, start, f, divisor, slider, phase, out, count)) TakeSinBeyondRange(phase, out, count, ExactSine);
}

void PhaseSignBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
  if (Phase(true, start, f, divisor, slider, phase, out, count)) TakeSinBeyondRange(phase, out, count, UnsureSign);
}

}  // namespace kivora::render::detail
