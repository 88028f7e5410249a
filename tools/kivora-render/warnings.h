// The warnings kivora-render prints about a sound it wrote: one line each on
// standard error, none with --quiet, the exit status unchanged. They say
// what the user cannot hear from the file: clipped samples, a silent sound,
// a level the true-peak ceiling held back, and options given that cannot
// change the sound (by what the render reads, render/inputs.h).
#pragma once

#include <string>
#include <vector>

#include "sound/sound_plan.h"
#include "options.h"
#include "sound_export.h"
#include "sound_set.h"

namespace kivora::cli {

struct SoundNotes {
  ExportReport exported;
  bool silent = false;  // every sample at one level
};

// The lines for one sound written to `label` (a quoted path or "standard
// output"), without the "kivora-render: warning: " before each. The options
// the command line gave are checked (away from their start-up values),
// unless the settings were drawn or the sounds come from recipe lines.
std::vector<std::string> SoundWarnings(const std::string& label, const SoundJob& job, const RenderOptions& options,
                                       const SoundNotes& notes);

// Once per run: a template whose frames are not the window's 8-bit mono
// bytes, written without --format. None otherwise.
std::vector<std::string> TemplateWarnings(const sound::SoundPlan& plan, const RenderOptions& options);

}  // namespace kivora::cli
