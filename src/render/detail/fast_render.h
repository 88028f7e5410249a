// Internal to the render: the fast render with the knobs its tests turn.
#pragma once

#include <cstdint>

#include "render/noise.h"
#include "render/render.h"

namespace kivora::render::detail {

// How near a half-integer a bounded sample's value may lie before the
// sample is recomputed exactly; the derivation is in render.cpp.
inline constexpr double kCertifyMargin = 0x1p-21;

struct FastRenderOptions {
  // Tests widen it to send every bounded sample down the exact path.
  double certifyMargin = kCertifyMargin;
  // Where to count the samples recomputed exactly; may be null.
  std::int64_t* fallbacks = nullptr;
};

// What RenderSamples returns, with its options.
SampleBuffer RenderFast(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise,
                        const FastRenderOptions& options);

// The same into `samples`, resized to n + 1 (every byte written).
void RenderFastInto(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise,
                    const FastRenderOptions& options, SampleBuffer& samples);

}  // namespace kivora::render::detail
