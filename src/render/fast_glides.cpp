/*
 * Turns a block of r values into glide sines: each r goes through the argument function that the
 * GlideArgument selects, then through GlideSine. FastGlideBlock runs the baseline, AVX2 or AVX-512
 * copy of one inlined loop, by the variant that ActiveSineVariant reports, so forcing a variant
 * for the sines switches the glides too.
 */
#include "render/detail/fast_glides.h"

#include "render/detail/fast_kernels.h"
#include "render/math/variant.h"

namespace kivora::render::detail {

namespace {

// Eight lanes at a time, the rest one by one, with the same operations.
template <GlideArgument kArgument>
[[gnu::always_inline]] inline void GlideLoop(const double* __restrict r, double* __restrict out, int count) noexcept {
  int j = 0;
  // For count = 20 this covers j = 0..15 and stops, as 16 + 8 > 20, leaving 16..19 to the scalar
  // loop; a count of 0 or less writes nothing. r and out must not overlap, because __restrict lets
  // loads and stores be reordered.
  for (; j + 8 <= count; j += 8) Store8(out + j, GlideSine(FastGlideArgument<kArgument>(Load8(r + j))));
  for (; j < count; ++j) out[j] = GlideSine(FastGlideArgument<kArgument>(r[j]));
}

// The argument's switch outside the loops, inlined into each variant.
[[gnu::always_inline]] inline void Glides(GlideArgument argument, const double* r, double* out, int count) noexcept {
  // There is no default, so a GlideArgument added without a case here would leave out unwritten.
  switch (argument) {
    case GlideArgument::TwoPowR:
      return GlideLoop<GlideArgument::TwoPowR>(r, out, count);
    case GlideArgument::RSquared:
      return GlideLoop<GlideArgument::RSquared>(r, out, count);
    case GlideArgument::RCubed:
      return GlideLoop<GlideArgument::RCubed>(r, out, count);
    case GlideArgument::RFifth:
      return GlideLoop<GlideArgument::RFifth>(r, out, count);
    case GlideArgument::RSeventh:
      return GlideLoop<GlideArgument::RSeventh>(r, out, count);
    case GlideArgument::LnGlide:
      return GlideLoop<GlideArgument::LnGlide>(r, out, count);
  }
}

void BaselineGlides(GlideArgument argument, const double* r, double* out, int count) noexcept {
  Glides(argument, r, out, count);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_HAVE_AVX2_GLIDES 1
// No "fma": each product and sum rounded as in the baseline.
__attribute__((target("avx2"))) void Avx2Glides(GlideArgument argument, const double* r, double* out,
                                                int count) noexcept {
  Glides(argument, r, out, count);
}
// One 512-bit register per eight lanes.
__attribute__((target(KIVORA_AVX512_TARGET))) void Avx512Glides(GlideArgument argument, const double* r, double* out,
                                                                int count) noexcept {
  Glides(argument, r, out, count);
}
#endif

}  // namespace

void FastGlideBlock(GlideArgument argument, const double* r, double* out, int count) noexcept {
#ifdef KIVORA_HAVE_AVX2_GLIDES
  // The variant is loaded once per call, so a whole block runs in one variant even if another
  // thread switches it meanwhile.
  switch (ActiveSineVariant()) {
    case SineVariant::Avx2:
      return Avx2Glides(argument, r, out, count);
    case SineVariant::Avx512:
      return Avx512Glides(argument, r, out, count);
    case SineVariant::Baseline:
      break;
  }
#endif
  BaselineGlides(argument, r, out, count);
}

}  // namespace kivora::render::detail
