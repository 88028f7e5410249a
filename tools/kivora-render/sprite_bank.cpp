/*
 * Renders the jobs in parallel into memory, then joins their frames in job order on the calling
 * thread and writes the audio, then the map. The workers share an atomic counter and store results
 * only at the index they drew from it, so no lock is needed. All of them are joined before any
 * result is read, and a single failure ends the run before the first write.
 */
#include "sprite_bank.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "io/file_writer.h"
#include "mastering/edits.h"
#include "mastering/sprite.h"
#include "recipe/values.h"
#include "render/audible.h"
#include "render/render.h"
#include "sound_export.h"
#include "sound_output.h"

namespace kivora::cli {

namespace {

// The name a sound has in the map: its batch file name without the
// extension the batch gave it.
std::string SpriteName(const SoundJob& job) {
  const std::string extension = recipe::ExtensionOf(job.fileName);
  return job.fileName.substr(0, job.fileName.size() - extension.size());
}

void Append(Frames& bank, const Frames& sound, std::size_t gapFrames) {
  // Samples are interleaved, so a gap of 100 frames in stereo takes 200 zeros. Both sides must
  // have the same channels and sample type.
  const std::size_t gap = gapFrames * static_cast<std::size_t>(bank.channels);
  if (bank.isFloat) {
    bank.floats.insert(bank.floats.end(), sound.floats.begin(), sound.floats.end());
    bank.floats.insert(bank.floats.end(), gap, 0.0f);
  } else {
    bank.ints.insert(bank.ints.end(), sound.ints.begin(), sound.ints.end());
    bank.ints.insert(bank.ints.end(), gap, 0);
  }
}

}  // namespace

std::vector<BatchFailure> RenderSprite(const sound::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                       const RenderOptions& options, unsigned threads,
                                       const NotesReport& notesReport) {
  std::vector<std::optional<Frames>> frames(jobs.size());
  std::vector<std::optional<std::string>> reasons(jobs.size());
  std::vector<SoundNotes> notes(jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // Each index goes to one worker; a worker that draws one past the end stops.
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      try {
        // Thrown inside the try, so it counts as this job's failure and the other jobs still run.
        if (jobs[k].recipe.format != options.recipe.format) {
          throw UsageError("the sounds of a bank share the run's --format; this one gives another");
        }
        // The run's container, the sound's own levels and finish.
        RenderOptions own = options;
        own.recipe = jobs[k].recipe;
        render::NoiseGenerator noise = NoiseFor(jobs[k]);
        const render::SampleBuffer samples = sound::RenderSound(plan, jobs[k].recipe.params, noise);
        notes[k].silent = render::IsSilent(samples);
        frames[k] = ConvertedFrames(plan, samples, own, notes[k].exported);
      } catch (const std::exception& error) {
        // An exception leaving a thread's function would end the process, so its text is kept for
        // the caller.
        reasons[k] = error.what();
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    // The calling thread is one of the count: 4 threads and 3 jobs give 2 pool threads, and 0
    // threads still give one worker.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
    for (unsigned k = 1; k < count; ++k) pool.emplace_back(work);
    work();
  }

  std::vector<BatchFailure> failures;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (reasons[k]) failures.push_back({std::filesystem::path(SpriteName(jobs[k])), *reasons[k]});
  }
  // Past this point there is at least one job and every slot holds frames.
  if (!failures.empty() || jobs.empty()) return failures;

  const int rate = options.recipe.format->rate;
  const std::size_t gap = mastering::FramesOf(options.spriteGap.Milliseconds(), rate);
  // Copied for its rate, channels and sample type; the samples themselves are dropped.
  Frames bank = *frames.front();
  bank.ints.clear();
  bank.floats.clear();
  std::vector<mastering::SpriteEntry> entries;
  std::string streamName = "sprite";
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    // Must come before the append, as the bank's length so far is this sound's start. Sounds of
    // 1000 and 500 frames with a gap of 100 start at 0 and 1100, and the bank ends at 1600.
    entries.push_back({SpriteName(jobs[k]), bank.FrameCount(), frames[k]->FrameCount()});
    Append(bank, *frames[k], k + 1 < jobs.size() ? gap : 0);
    streamName += "\n" + StreamName(jobs[k], true);
    if (notesReport) notesReport(k, notes[k]);
  }
  // The audio goes first, so a failure here leaves the map unwritten.
  WriteOutput(options.output, EncodeFrames(bank, options.container, streamName));
  const std::string audioName = options.output == "-" ? "" : std::filesystem::path(options.output).filename().string();
  const std::string json = mastering::SpriteJson(entries, rate, audioName);
  WriteOutput(*options.sprite, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  return failures;
}

}  // namespace kivora::cli
