#include "sound_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "audio/errors.h"
#include "audio/posix_file.h"
#include "audio/wav_writer.h"
#include "audio/wave_template.h"
#include "render/noise.h"
#include "render/render.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

void WriteStream(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
  if (const int error = audio::WriteAll(fd, bytes); error != 0) {
    throw audio::WriteError("cannot write " + name + ": " + audio::SystemReason(error));
  }
}

audio::UniqueFd OpenStream(const std::string& path) {
  audio::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.Valid()) throw audio::WriteError("cannot write " + audio::Quoted(path) + ": " + audio::SystemReason(errno));
  return fd;
}

}  // namespace

audio::SoundPlan PlanOutput(const RenderOptions& options) {
  audio::WaveTemplateReader reader(options.wavTemplate ? *options.wavTemplate : audio::DefaultTemplatePath());
  const audio::SoundPlan plan = audio::PlanSound(reader);
  CheckContainerHoldsTemplate(plan, options);
  return plan;
}

std::vector<std::uint8_t> BuildOutput(const audio::SoundPlan& plan, const SoundJob& job, const RenderOptions& options) {
  if (job.noiseSeed) render::SeedProcessNoise(*job.noiseSeed);
  const render::SampleBuffer samples = audio::RenderSound(plan, job.params);
  return EncodeSound(plan, samples, options);
}

void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes) {
  if (output == "-") {
    WriteStream(STDOUT_FILENO, "standard output", bytes);
    return;
  }
  // A device or FIFO (/dev/null, /dev/stdout, a pipe to a player) takes the
  // bytes as a stream; only files are replaced through a temporary.
  struct stat info {};
  if (::stat(output.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    const audio::UniqueFd stream = OpenStream(output);
    WriteStream(stream.Get(), audio::Quoted(output), bytes);
    return;
  }
  audio::WriteFileAtomically(output, bytes);
}

}  // namespace kivora::cli
