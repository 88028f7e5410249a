// The render: a pure function from a SoundParameters snapshot and an upper
// bound N to N+1 unsigned 8-bit samples (128 is silence).
//
// Per sample i: ramp r, pitch factor f (pitch mode, then the big-change and
// b.po overrides, then the VCF cap), WaveformValue, ShapeSample, clamp to
// 0..255 and a half-to-even conversion to a byte. Every intermediate is a
// binary64 double evaluated in the written grouping; this library is built
// with -ffp-contract=off so that the bytes never depend on the compiler.
#pragma once

#include <cstdint>
#include <vector>

#include "render/errors.h"
#include "render/noise.h"
#include "render/sound_parameters.h"

namespace kivora::render {

using SampleBuffer = std::vector<std::uint8_t>;

// Returns samples 0..n (n + 1 bytes); "Noise" draws one value per sample
// from `noise`, in sample order. Throws RenderError (kind DivisionByZero)
// for n == 0 and (kind Overflow) when a Mod operand leaves the 32-bit range;
// std::invalid_argument for a negative n or a field out of its range.
// Nothing is returned on failure. Renders with different generators may run
// at once.
SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise);

// The same into `samples`, resized to n + 1 bytes: a batch keeps one buffer
// per thread instead of a fresh one per sound. On failure its contents are
// unspecified.
void RenderSamplesInto(const SoundParameters& params, std::int32_t n, NoiseGenerator& noise, SampleBuffer& samples);

// The window's render: "Noise" draws from the process's generator.
SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n);

}  // namespace kivora::render
