// --recipes: a file of sounds, one a line, "NAME: RECIPE", as --random and
// --describe print them for a batch. Blank lines, lines starting with #
// and the program's own messages (lines starting "kivora-render: ") are
// skipped. Each recipe is read by the option table's tokenizer, never
// by a shell.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "options.h"
#include "sound_set.h"

namespace kivora::cli {

struct RecipeLines {
  std::vector<SoundJob> jobs;           // in line order
  std::vector<BatchFailure> refused;    // no path; "line N ('NAME'): why"
  std::size_t Sounds() const noexcept { return jobs.size() + refused.size(); }
};

// `text` is the whole file. A line's own
// --format and --container win over the command line's. NAME becomes a
// file in options.output through SafeFileName, with the container's
// extension when it has none; a name used twice is refused the second time.
// A UTF-8 byte-order mark before the first line is skipped.
RecipeLines ReadRecipeLines(std::string_view text, const RenderOptions& options);

class RecipeFileError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The lines of the file, or of standard input for "-" (or another of its
// names), read as they come. A line longer than 64 KiB ends the reading.
// Throws RecipeFileError, also for a closed standard input.
RecipeLines ReadRecipeFile(const std::string& path, const RenderOptions& options);

}  // namespace kivora::cli
