/*
 * Turns a wave format record and a data length into the sizes of one sound, then renders its
 * samples and lays them out as a device buffer. Each PlanSound overload ends in PlanOf, whichever
 * source it starts from, so the checks and their messages are shared. The rendering and buffer
 * functions take the finished plan and don't check it again, so they rely on a plan that PlanOf
 * has accepted. No state is kept between calls; the template reader and the noise generator belong
 * to the caller.
 */
#include "sound/sound_plan.h"

#include <algorithm>

#include "sound/errors.h"
#include "io/posix_file.h"
#include "render/errors.h"

namespace kivora::sound {

namespace {

// The plan of a format record once read; `rejectReason` and `dataLength` as
// the read left them.
SoundPlan PlanOf(const WaveFormat& format, const std::string& rejectReason, std::int32_t dataLength,
                 const std::string& templateName) {
  const std::string shown = "template " + templateName;
  SoundPlan plan;
  plan.format = format;
  plan.bufferBytes = static_cast<std::int32_t>(plan.format.samplesPerSec);
  // Tested before the device check, so that a rejected template, whose record is all zeros,
  // reports its reject reason and not an unsupported format.
  if (plan.bufferBytes == 0) {
    const std::string why = rejectReason.empty() ? "its sample rate field is 0" : rejectReason;
    throw TemplateError(shown + " gives no sound length: " + why);
  }
  try {
    CheckDeviceFormat(plan.format);
  } catch (const FormatError& error) {
    throw FormatError(shown + ": " + error.what());
  }
  plan.dataLength = dataLength;
  // D comes from a signed chunk size and may be negative; the message then shows 0 samples. With B
  // = 11025 and D = 5000 the length is 5000 and N is 4999.
  const std::int32_t length = std::min(plan.bufferBytes, plan.dataLength);
  if (length < 2) {
    throw TemplateError(shown + " gives too short a sound: " + std::to_string(std::max(length, 0)) +
                        " sample(s), the smaller of its data length " + std::to_string(plan.dataLength) +
                        " and its sample rate field " + std::to_string(plan.bufferBytes) + "; at least 2 are needed");
  }
  plan.upperBound = length - 1;
  return plan;
}

}  // namespace

SoundPlan PlanSound(WaveTemplateReader& reader) {
  // Read in a statement of its own, because the read sets the reject reason and data length passed
  // next, and arguments have no fixed evaluation order.
  const WaveFormat format = reader.ReadWaveFormat();
  return PlanOf(format, reader.RejectReason(), reader.DataLength(), io::Quoted(reader.TemplatePath()));
}

SoundPlan PlanSound(const TemplateHeader& header, const std::string& shown) {
  // A header without a data chunk was rejected, so its B is 0 and D unused.
  return PlanOf(header.format, header.rejectReason, header.dataLength.value_or(0), shown);
}

SoundPlan PlanSound(const WaveFormat& format, std::int32_t dataLength, const std::string& shown) {
  return PlanOf(format, "", dataLength, shown);
}

SoundPlan PlanSound(std::span<const std::uint8_t> templateBytes, const std::string& shown) {
  return PlanSound(ReadTemplateHeader(templateBytes, shown), shown);
}

render::SampleBuffer RenderSound(const SoundPlan& plan, const render::SoundParameters& params,
                                 render::NoiseGenerator& noise) {
  render::SampleBuffer samples;
  RenderSoundInto(plan, params, noise, samples);
  return samples;
}

void RenderSoundInto(const SoundPlan& plan, const render::SoundParameters& params, render::NoiseGenerator& noise,
                     render::SampleBuffer& samples) {
  // Both kinds of failure become SoundError with the Render cause; other exceptions pass through
  // unchanged.
  try {
    render::RenderSamplesInto(params, plan.upperBound, noise, samples);
  } catch (const render::RenderError& error) {
    throw SoundError(FailureCause::Render,
                     "render of " + std::to_string(plan.SampleCount()) + " samples failed: " + error.what());
  } catch (const std::invalid_argument& error) {
    throw SoundError(FailureCause::Render,
                     "render of " + std::to_string(plan.SampleCount()) + " samples refused: " + error.what());
  }
}

std::vector<std::uint8_t> SoundBufferBytes(const SoundPlan& plan, std::span<const std::uint8_t> samples) {
  // Silence goes in first and the samples over it: 5000 samples in an 8-bit buffer of 11025 leave
  // 6025 bytes of 128. Samples beyond B are dropped.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(plan.bufferBytes), SilenceByte(plan.format));
  std::copy_n(samples.begin(), std::min(samples.size(), bytes.size()), bytes.begin());
  return bytes;
}

}  // namespace kivora::sound
