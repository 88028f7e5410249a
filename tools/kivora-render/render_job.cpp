#include "render_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "audio/errors.h"
#include "audio/wav_writer.h"
#include "audio/wave_format.h"
#include "audio/wave_template.h"
#include "render/noise.h"
#include "render/render.h"

namespace kivora::cli {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void WriteStream(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      throw audio::WriteError("cannot write " + name + ": " + std::generic_category().message(error));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

struct StreamFile {
  explicit StreamFile(const std::string& path) : fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)) {
    if (fd < 0) {
      const int error = errno;
      throw audio::WriteError("cannot write '" + path + "': " + std::generic_category().message(error));
    }
  }
  ~StreamFile() { ::close(fd); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  const int fd;
};

}  // namespace

std::vector<std::uint8_t> BuildOutput(const RenderOptions& options) {
  const std::filesystem::path templatePath =
      options.wavTemplate ? *options.wavTemplate : audio::DefaultTemplatePath();
  audio::WaveTemplateReader reader(templatePath);
  const audio::WaveFormat format = reader.ReadWaveFormat();
  if (!reader.RejectReason().empty()) {
    throw audio::TemplateError("template " + Quoted(templatePath) + " was rejected: " + reader.RejectReason());
  }
  try {
    audio::CheckDeviceFormat(format);
  } catch (const audio::FormatError& error) {
    throw audio::FormatError("template " + Quoted(templatePath) + ": " + error.what());
  }

  // B is the sample rate field whatever the frame size; the sound is the
  // first min(B, D) bytes.
  const std::int64_t bufferBytes = format.samplesPerSec;
  const std::int64_t dataLength = reader.DataLength();
  const std::int64_t sampleCount = std::min(bufferBytes, dataLength);
  if (sampleCount < 2) {
    throw audio::FormatError("template " + Quoted(templatePath) + " gives too short a sound: B = " +
                             std::to_string(bufferBytes) + " (sample rate), D = " + std::to_string(dataLength) +
                             " (data length), min(B, D) = " + std::to_string(sampleCount) +
                             " samples, at least 2 needed");
  }

  if (options.seed) render::SeedProcessNoise(*options.seed);
  render::SampleBuffer samples = render::RenderSamples(options.params, static_cast<std::int32_t>(sampleCount - 1));
  if (options.raw) return samples;

  std::vector<std::uint8_t> data(static_cast<std::size_t>(bufferBytes), audio::SilenceByte(format));
  std::copy(samples.begin(), samples.end(), data.begin());
  return audio::EncodeWaveFile(format, data);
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
    const StreamFile stream(output);
    WriteStream(stream.fd, Quoted(output), bytes);
    return;
  }
  audio::WriteFileAtomically(output, bytes);
}

}  // namespace kivora::cli
