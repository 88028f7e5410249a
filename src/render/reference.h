// The render as the single-sample stages give it, one sample at a time:
// ramp, PitchFactor, WaveformValue, ShapeSample, clamp, ToByte, calling the
// render's own maths (render/math) for every term. RenderSamples must return
// exactly these bytes; tests, the fuzz target and the benchmarks compare
// against it.
#pragma once

#include <cstdint>

#include "render/noise.h"
#include "render/render.h"

namespace kivora::render {

// Same arguments, errors and Noise draws as RenderSamples.
SampleBuffer RenderReference(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise);

// The waveform stage: raw value of sample i for the final pitch factor f.
double WaveformValue(const SoundParameters& params, std::int32_t i, std::int32_t n, double r, double f,
                     NoiseGenerator& noise = ProcessNoise());

// The shaping stage: envelope, resonance, waveform variation; not clamped.
double ShapeSample(const SoundParameters& params, double v, std::int32_t i, std::int32_t n, double f);

// The pitch factor of sample i after every override.
double PitchFactor(const SoundParameters& params, std::int32_t i);

}  // namespace kivora::render
