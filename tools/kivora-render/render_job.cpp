/*
 * Takes a sound from its settings to a written file, singly or as a batch. A plan made once from
 * the wave template is passed to every render. For one sound, BuildOutput yields bytes and
 * WriteOutput sends them to a stream or file; RenderBatch renders, encodes and writes across
 * several threads. Noise renders share the process's generator, so the batch lets them through one
 * at a time, while other waveforms run in parallel.
 */
#include "render_job.h"

#include <sched.h>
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
#include "render/render.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

// The one waveform that draws from the process's noise generator.
constexpr std::int16_t kNoiseWaveform = 4;

void WriteStream(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
  if (const int error = io::WriteAll(fd, bytes); error != 0) {
    throw audio::WriteError("cannot write " + name + ": " + io::SystemReason(error));
  }
}

// Names by which a program reaches its own standard output: written there as
// "-" is, since opening them again would not reach a socket and would hide a
// closed descriptor.
bool NamesStandardOutput(const std::string& path) {
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // exists() clears the error when the link's target is merely missing. Any other lookup failure
  // falls through to create_directories, which then reports its own reason.
  if (std::filesystem::is_symlink(folder, error) && !std::filesystem::exists(folder, error) && !error) {
    throw audio::WriteError("cannot make the folder " + io::Quoted(folder) + ": it is a dangling symbolic link");
  }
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
  // Must come before RenderSound, which draws from the generator seeded here. Without a seed the
  // generator goes on from its present state.
  if (job.noiseSeed) render::SeedProcessNoise(*job.noiseSeed);
  const render::SampleBuffer samples = audio::RenderSound(plan, job.params);
  return EncodeSound(plan, samples, options);
}

void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes) {
  if (NamesStandardOutput(output)) {
    WriteStream(STDOUT_FILENO, "standard output", bytes);
    return;
  }
  // A device or FIFO (/dev/null, a pipe to a player) takes the bytes as a
  // stream; only files are replaced through a temporary.
  io::WriteFileOrStream(output, bytes);
}

std::vector<BatchFailure> RenderBatch(const audio::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                      const RenderOptions& options, const render::NoiseGenerator& noiseStart,
                                      unsigned threads, const BatchProgress& progress) {
  const std::filesystem::path folder(options.output);
  MakeFolder(folder);

  std::mutex noiseLock;
  std::mutex reportLock;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::vector<std::optional<std::string>> reasons(jobs.size());

  const auto render = [&](const SoundJob& job) {
    if (job.params.waveform != kNoiseWaveform) return audio::RenderSound(plan, job.params);
    const std::lock_guard lock(noiseLock);
    // The lock is held through the whole render, not just this assignment, or another noise job
    // would reset the generator midway.
    render::ProcessNoise() = job.noiseSeed ? render::NoiseGenerator(*job.noiseSeed) : noiseStart;
    return audio::RenderSound(plan, job.params);
  };
  const auto work = [&] {
    // The atomic increment hands each index to one worker. A failed job is recorded below and the
    // worker goes on to the next.
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      std::optional<std::string> reason;
      try {
        const render::SampleBuffer samples = render(jobs[k]);
        io::WriteFileAtomically(folder / jobs[k].fileName, EncodeSound(plan, samples, options));
      } catch (const io::WriteError& error) {
        reason = error.Reason();  // the list names the file
      } catch (const std::exception& error) {
        reason = error.what();
      }
      // Guards `reasons`, `done` and the progress call together, so reported counts rise one by
      // one.
      const std::lock_guard lock(reportLock);
      reasons[k] = std::move(reason);
      ++done;
      if (progress) progress(done, jobs.size());
    }
  };

  std::vector<std::jthread> pool;
  // With 8 threads and 3 jobs this gives 3; with 0 threads or no jobs it gives 1. The calling
  // thread is one of them, so the pool starts count - 1.
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
  for (unsigned k = 1; k < count; ++k) pool.emplace_back(work);
  work();
  // After this no worker is left, so `reasons` can be read without the lock.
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
  // The affinity mask counts just the cores this process is allowed, which may be fewer than the
  // machine has. The fallback may report 0, hence the floor of 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kivora::cli
