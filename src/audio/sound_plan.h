// What one sound is, worked out once from the wave template: its format, the
// buffer length B (the sample rate field, one byte per sample whatever the
// frame size), the data length D and the upper bound N = min(B, D) - 1. The
// window's MakeSound, Save and kivora-render all go through here, so they
// size, render and refuse templates the same way, with the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "audio/wave_format.h"
#include "audio/wave_template.h"
#include "render/render.h"

namespace kivora::audio {

struct SoundPlan {
  WaveFormat format;            // the template's record, unchanged
  std::int32_t bufferBytes = 0;  // B
  std::int32_t dataLength = 0;   // D
  std::int32_t upperBound = 0;   // N

  std::size_t SampleCount() const noexcept { return static_cast<std::size_t>(upperBound) + 1; }
  // Only a sound that fills its whole buffer gets position notifications.
  bool FillsBuffer() const noexcept { return dataLength >= bufferBytes; }
};

// Reads the template through `reader` (its handle is reopened and kept) and
// works out the plan. Throws TemplateError when the template cannot be
// read, is rejected (B = 0) or gives fewer than 2 samples; FormatError when
// no sound device here takes its format.
SoundPlan PlanSound(WaveTemplateReader& reader);

// The plan's N + 1 samples; "Noise" draws from `noise`. Throws SoundError
// (Render).
render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params,
                                 render::NoiseGenerator& noise);
// The window's: "Noise" draws from the process's generator.
render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params);

// The B bytes of the sound buffer: the samples, then the format's silence
// where D < B leaves bytes unwritten.
std::vector<std::uint8_t> SoundBufferBytes(const SoundPlan& plan, std::span<const std::uint8_t> samples);

}  // namespace kivora::audio
