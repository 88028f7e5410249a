#include "batch.h"

#include <sched.h>

#include <atomic>
#include <exception>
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

  std::mutex reportLock;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::vector<std::optional<std::string>> reasons(jobs.size());

  const auto work = [&] {
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      std::optional<std::string> reason;
      SoundNotes notes;
      try {
        const RenderOptions own = OptionsFor(options, jobs[k]);
        CheckContainerHoldsTemplate(plan, own);
        render::NoiseGenerator noise = NoiseFor(jobs[k]);
        const render::SampleBuffer samples = sound::RenderSound(plan, jobs[k].recipe.params, noise);
        notes.silent = render::IsSilent(samples);
        io::WriteBatchFile(folder / jobs[k].fileName,
                           EncodeSound(plan, samples, own, nullptr, StreamName(jobs[k], true), &notes.exported));
      } catch (const io::WriteError& error) {
        reason = error.Reason();  // the list names the file
      } catch (const std::exception& error) {
        reason = error.what();
      }
      const std::lock_guard lock(reportLock);
      reasons[k] = std::move(reason);
      if (!reasons[k] && notesReport) notesReport(k, notes);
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
