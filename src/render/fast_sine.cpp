#include "render/fast_sine.h"

#include <atomic>
#include <cmath>

namespace kivora::render::detail {

namespace {

void SineBaseline(const double* a, double* out, int count) noexcept { SineKernel(a, out, count); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_HAVE_AVX2_VARIANT 1
// The same operations four lanes at a time. No "fma" in the target: the
// products and sums stay separately rounded, so the bits equal the baseline's.
__attribute__((target("avx2"))) void SineAvx2(const double* a, double* out, int count) noexcept {
  SineKernel(a, out, count);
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
  if (ActiveSineVariant() == SineVariant::Avx2) {
    SineAvx2(a, out, count);
  } else {
    SineBaseline(a, out, count);
  }
#else
  SineBaseline(a, out, count);
#endif
  // Beyond the reduction's exact range (and for anything not finite) the
  // library's own value.
  for (int j = 0; j < count; ++j) {
    if (!(std::fabs(a[j]) <= kSineMaxArgument)) out[j] = std::sin(a[j]);
  }
}

}  // namespace kivora::render::detail
