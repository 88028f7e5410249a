#include "render/detail/fast_sine.h"

#include "render/detail/fast_kernels.h"

#include <atomic>
#include <cmath>

#include "render/math/math.h"

namespace kivora::render::detail {

namespace {

// The loops, inlined into each variant so that each is compiled for its
// instruction set: eight lanes at a time, the rest one by one, with the
// same operations.
[[gnu::always_inline]] inline void SineLoop(const double* __restrict a, double* __restrict out, int count) noexcept {
  int j = 0;
  for (; j + 8 <= count; j += 8) Store8(out + j, FastSine(Load8(a + j)));
  for (; j < count; ++j) out[j] = FastSine(a[j]);
}

[[gnu::always_inline]] inline double Magnitude(double x) noexcept { return std::fabs(x); }
[[gnu::always_inline]] inline Double8 Magnitude(Double8 x) noexcept {
  return std::bit_cast<Double8>(std::bit_cast<Bits8>(x) & 0x7fffffffffffffffULL);
}

// The phases of lanes i, i + 1, ...: ((i * f) / divisor) * slider, and their
// kernel; nonzero in a lane whose phase lies beyond kSineMaxArgument.
template <template <class> class Kernel, class D>
[[gnu::always_inline]] inline BitsOf<D> PhaseLanes(D i, D f, double divisor, double slider, D& phase,
                                                   D& out) noexcept {
  const D x = ((i * f) / divisor) * slider;
  phase = x;
  out = Kernel<D>::Of(x);
  return (BitsOfLanes(kSineMaxArgument - Magnitude(x)) - 1) >> 63;
}

template <class D>
struct SineOf {
  [[gnu::always_inline]] static D Of(D x) noexcept { return FastSine(x); }
};
template <class D>
struct SignOf {
  [[gnu::always_inline]] static D Of(D x) noexcept { return FastSineSign(x); }
};

// Returns nonzero when some phase lies beyond kSineMaxArgument.
template <template <class> class Kernel>
[[gnu::always_inline]] inline std::uint64_t PhaseLoop(std::int32_t start, const double* __restrict f,
                                                      double divisor, double slider, double* __restrict phase,
                                                      double* __restrict out, int count) noexcept {
  constexpr Double8 kLane{0, 1, 2, 3, 4, 5, 6, 7};
  Bits8 beyondLanes{};
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    // start + j + lane, exactly, as the scalar conversion gives it.
    Double8 x, sine;
    beyondLanes |= PhaseLanes<Kernel>(kLane + static_cast<double>(start + j), Load8(f + j), divisor, slider, x, sine);
    Store8(phase + j, x);
    Store8(out + j, sine);
  }
  std::uint64_t beyond = 0;
  for (int lane = 0; lane < 8; ++lane) beyond |= beyondLanes[lane];
  for (; j < count; ++j) {
    beyond |= PhaseLanes<Kernel>(static_cast<double>(start + j), f[j], divisor, slider, phase[j], out[j]);
  }
  return beyond;
}

void BaselineSine(const double* a, double* out, int count) noexcept { SineLoop(a, out, count); }
std::uint64_t BaselinePhase(bool sign, std::int32_t start, const double* f, double divisor, double slider,
                            double* phase, double* out, int count) noexcept {
  if (sign) return PhaseLoop<SignOf>(start, f, divisor, slider, phase, out, count);
  return PhaseLoop<SineOf>(start, f, divisor, slider, phase, out, count);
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
  if (sign) return PhaseLoop<SignOf>(start, f, divisor, slider, phase, out, count);
  return PhaseLoop<SineOf>(start, f, divisor, slider, phase, out, count);
}
#endif

SineVariant BestVariant() noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  if (__builtin_cpu_supports("avx2")) return SineVariant::Avx2;
#endif
  return SineVariant::Baseline;
}

std::atomic<SineVariant>& Active() noexcept {
  static std::atomic<SineVariant> active{BestVariant()};
  return active;
}

bool UseAvx2() noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  return ActiveSineVariant() == SineVariant::Avx2;
#else
  return false;
#endif
}

// Beyond the reduction's exact range Sin's own value, or its sign.
template <class Exact>
void TakeSinBeyondRange(const double* a, double* out, int count, Exact exact) noexcept {
  for (int j = 0; j < count; ++j) {
    if (!(std::fabs(a[j]) < kSineMaxArgument)) out[j] = exact(a[j]);
  }
}

std::uint64_t Phase(bool sign, std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  if (UseAvx2()) return Avx2Phase(sign, start, f, divisor, slider, phase, out, count);
#endif
  return BaselinePhase(sign, start, f, divisor, slider, phase, out, count);
}

double ExactSine(double x) noexcept { return math::Sin(x); }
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
  }
  return false;
}

SineVariant ActiveSineVariant() noexcept { return Active().load(std::memory_order_relaxed); }

void ForceSineVariant(SineVariant variant) noexcept {
  if (SineVariantSupported(variant)) Active().store(variant, std::memory_order_relaxed);
}

void ResetSineVariant() noexcept { Active().store(BestVariant(), std::memory_order_relaxed); }

void SineBlock(const double* a, double* out, int count) noexcept {
#ifdef KIVORA_HAVE_AVX2_VARIANT
  if (UseAvx2()) {
    Avx2Sine(a, out, count);
  } else {
    BaselineSine(a, out, count);
  }
#else
  BaselineSine(a, out, count);
#endif
  TakeSinBeyondRange(a, out, count, ExactSine);
}

void PhaseSineBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
  if (Phase(false, start, f, divisor, slider, phase, out, count)) TakeSinBeyondRange(phase, out, count, ExactSine);
}

void PhaseSignBlock(std::int32_t start, const double* f, double divisor, double slider, double* phase,
                    double* out, int count) noexcept {
  if (Phase(true, start, f, divisor, slider, phase, out, count)) TakeSinBeyondRange(phase, out, count, UnsureSign);
}

}  // namespace kivora::render::detail
