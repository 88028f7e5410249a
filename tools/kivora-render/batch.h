// A batch: many sounds rendered in parallel into one folder, each file
// written atomically, the failures listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sound/sound_plan.h"
#include "options.h"
#include "render/noise.h"
#include "sound_set.h"
#include "warnings.h"

namespace kivora::cli {

struct BatchFailure {
  std::filesystem::path path;
  std::string reason;
};

// Called after each file, under a lock, with the count finished so far.
using BatchProgress = std::function<void(std::size_t done, std::size_t total)>;

// Called under the same lock for each file written: the job's index and
// what its warnings need.
using NotesReport = std::function<void(std::size_t job, const SoundNotes& notes)>;

// Renders every job into the folder options.output (made if missing) on up
// to `threads` threads, each file written atomically. A "Noise" render
// draws from a generator of its job's own, so each file equals the single
// render of its recipe. Throws sound::WriteError when the folder cannot be made;
// returns the files that failed, in job order.
std::vector<BatchFailure> RenderBatch(const sound::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                      const RenderOptions& options, unsigned threads, const BatchProgress& progress,
                                      const NotesReport& notesReport = {});

// The cores this process may run on.
unsigned AvailableCores() noexcept;

}  // namespace kivora::cli
