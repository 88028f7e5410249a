// Internal to the render's maths: which compiled copy of the block loops
// runs. The copies do the same operations (no fused multiply-add in any), so
// they give the same bits; only their speed differs. Tests and benchmarks
// force one in turn.
#pragma once

namespace kivora::render::math::detail {

enum class Variant { Baseline, Avx2, Avx512 };

// The AVX-512 copies are built for x86-64-v4's AVX-512 subsets. They contain
// no fused multiply-add: the render is built with -ffp-contract=off, which
// holds for every target (checked on the objects by a test).
#define KIVORA_AVX512_TARGET "avx512f,avx512dq,avx512vl,avx512bw,avx512cd"

// True when the CPU has those subsets and the operating system saves the
// 512-bit registers (XCR0's opmask, ZMM and SSE/AVX state bits).
bool CpuRunsAvx512() noexcept;

bool VariantSupported(Variant variant) noexcept;
Variant ActiveVariant() noexcept;
// Not meant to be called while other threads use the block forms.
void ForceVariant(Variant variant) noexcept;
void ResetVariant() noexcept;

// Forces a variant for its lifetime.
class ScopedVariant {
 public:
  explicit ScopedVariant(Variant variant) noexcept : previous_(ActiveVariant()) { ForceVariant(variant); }
  ~ScopedVariant() { ForceVariant(previous_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

 private:
  Variant previous_;
};

}  // namespace kivora::render::math::detail
