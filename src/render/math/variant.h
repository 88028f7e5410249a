// Internal to the render's maths: which compiled copy of the block loops
// runs. The copies do the same operations (no fused multiply-add in any), so
// they give the same bits; only their speed differs. Tests and benchmarks
// force one in turn.
#pragma once

namespace kivora::render::math::detail {

enum class Variant { Baseline, Avx2 };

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
