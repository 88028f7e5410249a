// --sprite: the sounds of a batch in one audio file (-o), in order, with
// --sprite-gap of silence between two of them, and a JSON map of where each
// lies (mastering/sprite.h). Each sound is converted as its own file would
// be, so a segment holds exactly that file's samples.
#pragma once

#include <vector>

#include "sound/sound_plan.h"
#include "batch.h"
#include "options.h"
#include "sound_set.h"

namespace kivora::cli {

// Renders the jobs on up to `threads` threads and writes the bank and its
// map, or nothing when any sound fails (the failures are returned, in job
// order). Every job takes the run's --format. Throws sound::WriteError when
// a file cannot be written.
std::vector<BatchFailure> RenderSprite(const sound::SoundPlan& plan, const std::vector<SoundJob>& jobs,
                                       const RenderOptions& options, unsigned threads,
                                       const NotesReport& notesReport = {});

}  // namespace kivora::cli
