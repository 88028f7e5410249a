#include "sound_output.h"

#include <unistd.h>

#include <string>

#include "audio/errors.h"
#include "sound/template_file.h"
#include "io/file_writer.h"
#include "io/posix_file.h"
#include "io/standard_streams.h"
#include "render/noise.h"
#include "render/audible.h"
#include "render/render.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

void WriteStream(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
  if (const int error = io::WriteAll(fd, bytes); error != 0) {
    throw sound::WriteError("cannot write " + name + ": " + io::SystemReason(error));
  }
}

}  // namespace

sound::SoundPlan PlanOutput(const RenderOptions& options) {
  sound::WaveTemplateReader reader(options.wavTemplate ? *options.wavTemplate : sound::DefaultTemplatePath());
  const sound::SoundPlan plan = sound::PlanSound(reader);
  CheckContainerHoldsTemplate(plan, options);
  return plan;
}

std::vector<std::uint8_t> BuildOutput(const sound::SoundPlan& plan, const SoundJob& job, const RenderOptions& options,
                                      SoundNotes* notes) {
  render::NoiseGenerator noise = NoiseFor(job);
  const render::SampleBuffer samples = sound::RenderSound(plan, job.recipe.params, noise);
  SoundNotes own;
  own.silent = render::IsSilent(samples);
  std::vector<std::uint8_t> bytes = EncodeSound(plan, samples, options, nullptr, StreamName(job, false), &own.exported);
  if (notes != nullptr) *notes = own;
  return bytes;
}

void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes) {
  // Written there as "-" is: opening it again would not reach a socket and
  // would hide a closed descriptor.
  if (output == "-" || io::NamesStandardStream(output, STDOUT_FILENO)) {
    WriteStream(STDOUT_FILENO, "standard output", bytes);
    return;
  }
  // A device or FIFO (/dev/null, a pipe to a player) takes the bytes as a
  // stream; only files are replaced through a temporary.
  io::WriteFileOrStream(output, bytes);
}

}  // namespace kivora::cli
