#include "render_job.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "audio/errors.h"
#include "audio/wave_template.h"
#include "io/file_writer.h"
#include "io/posix_file.h"
#include "render/noise.h"
#include "render/render.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

// A sound's own noise generator: from its seed, or from the state a fresh
// process starts from, so that each sound's bytes are those of its single
// render whatever else renders beside it.
render::NoiseGenerator NoiseFor(const SoundJob& job) {
  return job.noiseSeed ? render::NoiseGenerator(*job.noiseSeed) : render::NoiseGenerator();
}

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

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw audio::WriteError("cannot make the folder " + io::Quoted(folder) + ": " + error.message());
  if (!std::filesystem::is_directory(folder, error)) {
    throw audio::WriteError("cannot write into " + io::Quoted(folder) + ": not a folder");
  }
}

}  // namespace

audio::SoundPlan PlanOutput(const RenderOptions& options) {
  audio::WaveTemplateReader reader(options.wavTemplate ? *options.wavTemplate : audio::DefaultTemplatePath());
  const audio::SoundPlan plan = audio::PlanSound(reader);
  CheckContainerHoldsTemplate(plan, options);
  return plan;
}

std::vector<std::uint8_t> BuildOutput(const audio::SoundPlan& plan, const SoundJob& job, const RenderOptions& options) {
  render::NoiseGenerator noise = NoiseFor(job);
  const render::SampleBuffer samples = audio::RenderSound(plan, job.params, noise);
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
    const io::UniqueFd stream = OpenStream(output);
    WriteStream(stream.Get(), io::Quoted(output), bytes);
    return;
  }
  io::WriteFileAtomically(output, bytes);
}

std::vector<BatchFailure> RenderBatch(const audio::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                      const RenderOptions& options, unsigned threads, const BatchProgress& progress) {
  const std::filesystem::path folder(options.output);
  MakeFolder(folder);

  std::mutex reportLock;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::vector<std::optional<std::string>> reasons(jobs.size());

  const auto work = [&] {
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      std::optional<std::string> reason;
      try {
#include "io/file_writer.h"
#include "io/posix_file.h"
#include "render/noise.h"
      } catch (const std::exception& error) {
        reason = error.what();
      }
      const std::lock_guard lock(reportLock);
      reasons[k] = std::move(reason);
      ++done;
      if (progress) progress(done, jobs.size());
    }
  };

  std::vector<std::jthread> pool;
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
  for (unsigned k = 1; k < count; ++k) pool.emplace_back(work);
  work();
  pool.clear();  // joins

  std::vector<BatchFailure> failures;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (reasons[k]) failures.push_back({folder / jobs[k].fileName, *reasons[k]});
  }
  return failures;
}

unsigned AvailableCores() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kivora::cli
