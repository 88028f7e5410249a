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
#include "render/sound_parameters.h"

namespace kivora::render {

using SampleBuffer = std::vector<std::uint8_t>;

// Returns samples 0..n (n + 1 bytes). Throws RenderError (kind
// DivisionByZero) for n == 0 and (kind Overflow) when a Mod operand leaves
// the 32-bit range; std::invalid_argument for a negative n or a field out of
// its range. Nothing is returned on failure.
SampleBuffer RenderSamples(const SoundParameters& params, std::int32_t n);

// Builds every table of terms that depend on i and N alone for upper bound
// n, so that the first RenderSamples for n is as fast as the next ones.
// Optional: a render builds the tables it needs itself. Does nothing for n
// outside 1..262143 (longer sounds are rendered without tables).
void PrepareTables(std::int32_t n);

// The waveform stage: raw value of sample i for the final pitch factor f.
double WaveformValue(const SoundParameters& params, std::int32_t i, std::int32_t n, double r, double f);

// The shaping stage: envelope, resonance, waveform variation; not clamped.
double ShapeSample(const SoundParameters& params, double v, std::int32_t i, std::int32_t n, double f);

// The pitch factor of sample i after every override (exposed for tests and
// previews of the render's control values).
double PitchFactor(const SoundParameters& params, std::int32_t i);

}  // namespace kivora::render
