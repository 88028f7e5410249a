#include "sound_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "audio/errors.h"
#include "audio/wave_template.h"
#include "io/file_writer.h"
#include "io/posix_file.h"
#include "render/noise.h"
#include "render/render.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

void WriteStream(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
  if (const int error = io::WriteAll(fd, bytes); error != 0) {
    throw audio::WriteError("cannot write " + name + ": " + io::SystemReason(error));
  }
}

io::UniqueFd OpenStream(const std::string& path) {
  io::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.Valid()) throw audio::WriteError("cannot write " + io::Quoted(path) + ": " + io::SystemReason(errno));
  return fd;
}

}  // namespace

audio::SoundPlan PlanOutput(const RenderOptions& options) {
  audio::WaveTemplateReader reader(options.wavTemplate ? *options.wavTemplate : audio::DefaultTemplatePath());
  const audio::SoundPlan plan = audio::PlanSound(reader);
  CheckContainerHoldsTemplate(plan, options);
  return plan;
}

std::vector<std::uint8_t> BuildOutput(const audio::SoundPlan& plan, const SoundJob& job, const RenderOptions& options,
                                      std::size_t* clipped) {
  render::NoiseGenerator noise = NoiseFor(job);
  const render::SampleBuffer samples = audio::RenderSound(plan, job.params, noise);
  return EncodeSound(plan, samples, options, clipped);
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
    const io::UniqueFd stream = OpenStream(output);
    WriteStream(stream.Get(), io::Quoted(output), bytes);
    return;
  }
  io::WriteFileAtomically(output, bytes);
}

}  // namespace kivora::cli
