// The render as the single-sample stages give it, one sample at a time:
// ramp, PitchFactor, WaveformValue, ShapeSample, clamp, ToByte, calling the
// C library for every term. RenderSamples must return exactly these bytes;
// tests, the fuzz target and the benchmarks compare against it.
#pragma once

#include <cstdint>

#include "render/render.h"

namespace kivora::render {

// Same arguments, errors and Noise draws as RenderSamples.
SampleBuffer RenderReference(const SoundParameters& params, std::int32_t n);

}  // namespace kivora::render
