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

#include "sound/errors.h"
#include "sound/wave_format.h"
#include "sound/template_file.h"
#include "sound/wave_template.h"
#include "render/render.h"

namespace kivora::sound {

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
// The same from a header already read; `shown` names the template in
// messages ("'wav.wav'").
SoundPlan PlanSound(const TemplateHeader& header, const std::string& shown);
// The same from a format record and D as a template gave them.
SoundPlan PlanSound(const WaveFormat& format, std::int32_t dataLength, const std::string& shown);
// The same from a template's bytes.
SoundPlan PlanSound(std::span<const std::uint8_t> templateBytes, const std::string& shown);

// The plan's N + 1 samples; "Noise" draws from `noise`, which the caller
// owns (the window passes the process's generator). Throws SoundError
// (Render).
render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params,
                                 render::NoiseGenerator& noise);
// The same into `samples`, whose memory is reused.
void RenderSoundInto(const SoundPlan& plan, const render::SoundParameters& params, render::NoiseGenerator& noise,
                     render::SampleBuffer& samples);

// The B bytes of the sound buffer: the samples, then the format's silence
// where D < B leaves bytes unwritten.
std::vector<std::uint8_t> SoundBufferBytes(const SoundPlan& plan, std::span<const std::uint8_t> samples);

}  // namespace kivora::sound
