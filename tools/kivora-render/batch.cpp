#include "batch.h"

#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "audio/errors.h"
#include "sound/sound_plan.h"
#include "io/file_writer.h"
#include "io/posix_file.h"
#include "recipe/values.h"
#include "render/audible.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_symlink(folder, error) && !std::filesystem::exists(folder, error) && !error) {
    throw sound::WriteError("cannot make the folder " + io::Quoted(folder) + ": it is a dangling symbolic link");
  }
  std::filesystem::create_directories(folder, error);
  if (error) throw sound::WriteError("cannot make the folder " + io::Quoted(folder) + ": " + error.message());
  if (!std::filesystem::is_directory(folder, error)) {
    throw sound::WriteError("cannot write into " + io::Quoted(folder) + ": not a folder");
  }
}

// The batch's own buffers live as long as their thread, but libsoxr and
// libsndfile take state of the same few sizes for every sound and free it
// before the next: memory the allocator would hand back to the system
// (large blocks are mapped afresh, the heap's top trimmed) is kept, so that
// the next sound's state is pages already there, not new ones to fault in.
// Each worker thread's arena then serves its sounds from what it holds.
void KeepFreedMemory() noexcept {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// Files written before one sync puts them in place: few syncs, and few
// descriptors held (one per file until then).
constexpr std::size_t kCommitEvery = 64;
// Files added while a commit is still running, before a worker waits for it.
constexpr std::size_t kHoldAtMost = 2 * kCommitEvery;

// A job's own format and container: a recipe line's may differ from the
// run's; without a container the file's extension decides.
RenderOptions OptionsFor(const RenderOptions& options, const SoundJob& job) {
  RenderOptions own = options;
  own.recipe = job.recipe;
  own.container = job.recipe.container ? *job.recipe.container : recipe::ContainerOf(job.fileName).value_or(Container::Wav);
  return own;
}

}  // namespace

std::vector<BatchFailure> RenderBatch(const sound::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                      const RenderOptions& options, unsigned threads, const BatchProgress& progress,
                                      const NotesReport& notesReport) {
  const std::filesystem::path folder(options.output);
  MakeFolder(folder);
  KeepFreedMemory();

  std::mutex reportLock;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::vector<std::optional<std::string>> reasons(jobs.size());
  // The files go into place kCommitEvery at a time, after one sync for all
  // of them (io::FileSet): a crash leaves each name old or whole.
  // A commit waits on the disk: it runs beside the rendering, one at a time.
  // While it runs the workers go on adding files; only when the next set
  // has grown to kHoldAtMost does a worker wait for it, so the descriptors
  // held stay bounded however slow the disk.
  io::FileSet files;
  const auto commit = [&] {
    for (auto& [k, reason] : files.Commit()) {
      const std::lock_guard lock(reportLock);
      reasons[k] = std::move(reason);
    }
  };
  std::mutex commitLock;
  std::future<void> committing;
  const auto commitBeside = [&] {
    std::unique_lock lock(commitLock, std::try_to_lock);
    if (!lock) {
      // Another worker is handing a set over; wait only past the bound.
      if (files.Pending() < kHoldAtMost) return;
      lock.lock();
    }
    if (files.Pending() < kCommitEvery) return;  // handed over meanwhile
    if (committing.valid()) {
      if (files.Pending() < kHoldAtMost &&
          committing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
      }
      committing.get();
    }
    committing = std::async(std::launch::async, commit);
  };

  const auto work = [&] {
    // The thread's own buffers, reused by each of its sounds: after the
    // first, a sound takes no fresh memory to fault in.
    render::SampleBuffer samples;
    ExportBuffers buffers;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      std::optional<std::string> reason;
      SoundNotes notes;
      try {
        const RenderOptions own = OptionsFor(options, jobs[k]);
        CheckContainerHoldsTemplate(plan, own);
        render::NoiseGenerator noise = NoiseFor(jobs[k]);
        sound::RenderSoundInto(plan, jobs[k].recipe.params, noise, samples);
        notes.silent = render::IsSilent(samples);
        EncodeSoundInto(plan, samples, own, buffers, bytes, nullptr, StreamName(jobs[k], true), &notes.exported);
        files.Add(folder / jobs[k].fileName, bytes, k);
      } catch (const io::WriteError& error) {
        reason = error.Reason();  // the list names the file
      } catch (const std::exception& error) {
        reason = error.what();
      }
      {
        const std::lock_guard lock(reportLock);
        // Only this sound's own failure: once added, its file may already
        // have been committed beside, and a failed commit's reason must stay.
        if (reason) reasons[k] = std::move(reason);
        if (!reasons[k] && notesReport) notesReport(k, notes);
        ++done;
        if (progress) progress(done, jobs.size());
      }
      if (files.Pending() >= kCommitEvery) commitBeside();
    }
  };

  std::vector<std::jthread> pool;
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
  for (unsigned k = 1; k < count; ++k) pool.emplace_back(work);
  work();
  pool.clear();  // joins
  // The last files beside the set still being committed, so that their syncs
  // overlap: two sets at most, as during the run.
  commit();
  if (committing.valid()) committing.get();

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
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kivora::cli
