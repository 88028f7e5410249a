// One sound of kivora-render: read and check the wave template once, render
// the sound through the shared sound plan, encode it, write it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/sound_plan.h"
#include "options.h"
#include "sound_set.h"
#include "warnings.h"

namespace kivora::cli {

// The template's plan; throws sound::SoundError, or UsageError when the
// chosen container cannot hold the template's format.
sound::SoundPlan PlanOutput(const RenderOptions& options);

// One sound's file bytes; "Noise" draws from a generator of the job's own,
// from its seed if it has one; `notes` for its warnings. Throws
// sound::SoundError.
std::vector<std::uint8_t> BuildOutput(const sound::SoundPlan& plan, const SoundJob& job, const RenderOptions& options,
                                      SoundNotes* notes = nullptr);

// Writes the bytes to `output`: "-" (or any name of descriptor 1, see
// io::NamesStandardStream) is standard output, an existing device or FIFO takes them
// as a stream, and a file is replaced only once all the
// bytes are on disk, so a failure leaves the old file (one with other hard
// links, or in a folder that takes no new names, is overwritten in place).
// Throws WriteError.
void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes);

}  // namespace kivora::cli
