// One run of kivora-render after its command line is parsed: read and check
// the wave template once, render each sound through the shared sound plan,
// encode it, write it. Many sounds are rendered in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_plan.h"
#include "options.h"
#include "render/noise.h"
#include "sound_set.h"

namespace kivora::cli {

// The template's plan; throws audio::SoundError, or UsageError when the
// chosen container cannot hold the template's format.
audio::SoundPlan PlanOutput(const RenderOptions& options);

// One sound's file bytes. Seeds the process's noise generator from the
// job's seed, if any. Throws audio::SoundError.
std::vector<std::uint8_t> BuildOutput(const audio::SoundPlan& plan, const SoundJob& job, const RenderOptions& options);

// Writes the bytes to `output`: "-" (or /dev/stdout, /dev/fd/1,
// /proc/self/fd/1) is standard output, an existing device or FIFO takes them
// as a stream, and a file is replaced only once all the
// bytes are on disk, so a failure leaves the old file (one with other hard
// links, or in a folder that takes no new names, is overwritten in place).
// Throws WriteError.
void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes);

struct BatchFailure {
  std::filesystem::path path;
  std::string reason;
};

// Called after each file, under a lock, with the count finished so far.
using BatchProgress = std::function<void(std::size_t done, std::size_t total)>;

// Renders every job into the folder options.output (made if missing) on up
// to `threads` threads, each file written atomically. A "Noise" render
// starts from its job's seed or from `noiseStart` (the generator's state at
// process start), under one lock, so each file equals the single render of
// its recipe. Throws audio::WriteError when the folder cannot be made;
// returns the files that failed, in job order.
std::vector<BatchFailure> RenderBatch(const audio::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                      const RenderOptions& options, const render::NoiseGenerator& noiseStart,
                                      unsigned threads, const BatchProgress& progress);

// The cores this process may run on.
unsigned AvailableCores() noexcept;

}  // namespace kivora::cli
