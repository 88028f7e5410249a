/*
 * Turns the wave template's header into the sizes of a sound, then renders its samples and lays
 * them out as buffer bytes. PlanSound comes first, since the other functions take their lengths
 * from its plan. Errors from the format check and the renderer are rethrown with the template or
 * the sample count added.
 */
#include "audio/sound_plan.h"

#include <algorithm>

#include "audio/errors.h"
#include "io/posix_file.h"
#include "render/errors.h"

namespace kivora::audio {

SoundPlan PlanSound(WaveTemplateReader& reader) {
  const std::string shown = "template " + io::Quoted(reader.TemplatePath());
  SoundPlan plan;
  plan.format = reader.ReadWaveFormat();
  plan.bufferBytes = static_cast<std::int32_t>(plan.format.samplesPerSec);
  // A rejected header gives an all-zero record; catching it before the format check lets the
  // message carry the reader's reason.
  if (plan.bufferBytes == 0) {
    const std::string why = reader.RejectReason().empty() ? "its sample rate field is 0" : reader.RejectReason();
    throw TemplateError(shown + " gives no sound length: " + why);
  }
  try {
    CheckDeviceFormat(plan.format);
  } catch (const FormatError& error) {
    throw FormatError(shown + ": " + error.what());
  }
  plan.dataLength = reader.DataLength();
  // D is signed and can be negative, hence the clamp in the message below. With B = 11025 and D =
  // 8000 the length is 8000 and N is 7999.
  const std::int32_t length = std::min(plan.bufferBytes, plan.dataLength);
  if (length < 2) {
    throw TemplateError(shown + " gives too short a sound: " + std::to_string(std::max(length, 0)) +
                        " sample(s), the smaller of its data length " + std::to_string(plan.dataLength) +
                        " and its sample rate field " + std::to_string(plan.bufferBytes) + "; at least 2 are needed");
  }
  plan.upperBound = length - 1;
  return plan;
}

render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params,
                                 render::NoiseGenerator& noise) {
  try {
    return render::RenderSamples(params, plan.upperBound, noise);
  } catch (const render::RenderError& error) {
    throw SoundError(FailureCause::Render,
                     "render of " + std::to_string(plan.SampleCount()) + " samples failed: " + error.what());
  } catch (const std::invalid_argument& error) {
    throw SoundError(FailureCause::Render,
                     "render of " + std::to_string(plan.SampleCount()) + " samples refused: " + error.what());
  }
}

render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params) {
  return RenderSound(plan, params, render::ProcessNoise());
}

std::vector<std::uint8_t> SoundBufferBytes(const SoundPlan& plan, std::span<const std::uint8_t> samples) {
  // Silence goes in first, so 8000 samples in 11025 bytes leave 3025 silent ones; samples past B
  // are dropped.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(plan.bufferBytes), SilenceByte(plan.format));
  std::copy_n(samples.begin(), std::min(samples.size(), bytes.size()), bytes.begin());
  return bytes;
}

}  // namespace kivora::audio
