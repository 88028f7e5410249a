// kivora-render: renders sounds from the command line and writes them as
// saving in the window does, or converted. Exit 0 on success, 1 when the
// template, a render or a write fails, 2 for a bad command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/posix_file.h"
#include "io/signal_cleanup.h"
#include "io/standard_streams.h"
#include "batch.h"
#include "help_text.h"
#include "options.h"
#include "recipe_file.h"
#include "sound_output.h"
#include "sound_set.h"
#include "sprite_bank.h"
#include "warnings.h"
#include "sound/wave_template.h"
#include "recipe/errors.h"

namespace {

using namespace kivora::cli;

// Hands the status back, so that a caller can report and leave in one return statement. The reason
// is an argument and not the format, so a percent sign in a file name prints as it is.
int Fail(int status, const std::string& reason) {
  std::fprintf(stderr, "kivora-render: %s\n", reason.c_str());
  return status;
}

int Print(const std::string& text) {
  // Standard output is buffered, so a full disk may show only at the flush; without it a run could
  // exit 0 with its text lost.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return Fail(1, "cannot write standard output: " + kivora::io::SystemReason(errno));
  }
  return 0;
}

std::uint64_t FreshSeed() {
  // random_device gives 32 bits a call: the first draw is shifted into the upper half, the second
  // fills the lower half, which the shift left zero.
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::string Labelled(const RenderOptions& options, const SoundJob& job) {
  return options.ManySounds() ? job.fileName + ": " + Recipe(job) : Recipe(job);
}

// Lines for standard error, gathered so that a batch's many lines reach it
// in one write, not one each. Each line ends where printf's %s would end it.
void AddLine(std::string& text, std::string_view prefix, const std::string& line) {
  text += prefix;
  text += line.c_str();
  text += '\n';
}

void AddWarnings(std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) AddLine(text, "kivora-render: warning: ", line);
}

// One fwrite of the whole text, by its length; an empty text writes nothing, so callers need not
// test for it.
void PutError(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void Warn(const std::vector<std::string>& lines) {
  std::string text;
  AddWarnings(text, lines);
  PutError(text);
}

// The N of the sounds that --mutate and --random --audible compare: the
// template's, which only those draws need to read.
std::int32_t DrawLength(const RenderOptions& options) {
  // Returning 0 before the reader exists keeps an unreadable template from failing here a run
  // whose draws never look at the length.
  if (!options.mutate && !(options.random && options.audible)) return 0;
  kivora::sound::WaveTemplateReader reader(options.wavTemplate ? *options.wavTemplate
                                                               : kivora::sound::DefaultTemplatePath());
  return kivora::sound::PlanSound(reader).upperBound;
}

// The count of sounds covers the failed ones too: 2 failures among 10 sounds read "2 of 10 files
// failed:". A failure with an empty path has no file to name and is listed by its reason alone.
std::string FailureReport(const std::vector<BatchFailure>& failures, std::size_t sounds) {
  std::string report = std::to_string(failures.size()) + " of " + std::to_string(sounds) + " files failed:";
  for (const BatchFailure& failure : failures) {
    report += "\n  " + (failure.path.empty() ? "" : kivora::io::Quoted(failure.path) + ": ") + failure.reason;
  }
  return report;
}

// Lines refused while reading --recipes fail their files like a failed
// render, after the others are written.
int RenderMany(const RenderOptions& options, const kivora::sound::SoundPlan& plan, const std::vector<SoundJob>& jobs,
               std::vector<BatchFailure> failures = {}) {
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // Each call goes back to the line's start with \r and overwrites it, which suits a terminal but
  // would pile up in a log, hence the test. The last call ends the line, so that later messages
  // start on their own. RenderBatch calls this under its lock, so the pieces of two workers cannot
  // mix.
  const BatchProgress progress = [terminal](std::size_t done, std::size_t total) {
    if (!terminal) return;
    std::fprintf(stderr, "\rkivora-render: %zu/%zu files", done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
  };
  // Taken before the failures of the render are added below; those jobs are already in jobs.size()
  // and would count twice. With 8 jobs and 2 refused lines it is 10.
  const std::size_t sounds = jobs.size() + failures.size();
  // One slot for each job, sized before the workers start, so that a report only fills its own
  // element and nothing moves. A slot still empty afterwards got no report, and its job gets no
  // sound warnings.
  std::vector<std::optional<SoundNotes>> notes(jobs.size());
  const NotesReport notesReport = [&notes](std::size_t job, const SoundNotes& got) { notes[job] = got; };
  Warn(TemplateWarnings(plan, options));
  if (options.sprite) {
    // A bank with a hole in it would put every later sound at the wrong place.
    if (!failures.empty()) return Fail(1, FailureReport(failures, sounds) + "\nno bank written");
    const std::vector<BatchFailure> refused = RenderSprite(plan, jobs, options, AvailableCores(), notesReport);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      // Sounds in a bank have no file of their own, so the warning names the job's file name
      // alone; the batch below names the path inside the folder.
      if (notes[k]) Warn(SoundWarnings(kivora::recipe::QuotedArgument(jobs[k].fileName), jobs[k], options, *notes[k]));
    }
    return refused.empty() ? 0 : Fail(1, FailureReport(refused, sounds) + "\nno bank written");
  }
  const std::vector<BatchFailure> rendered =
      RenderBatch(plan, jobs, options, AvailableCores(), progress, notesReport);
  // Refused lines stay ahead of the failed renders, which RenderBatch returns in job order.
  failures.insert(failures.end(), rendered.begin(), rendered.end());
  const std::filesystem::path folder(options.output);
  std::string warnings;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (notes[k]) {
      AddWarnings(warnings, SoundWarnings(kivora::io::Quoted(folder / jobs[k].fileName), jobs[k], options, *notes[k]));
    }
  }
  // Printed only once the batch has ended, so that no warning breaks into the progress line.
  PutError(warnings);
  if (failures.empty()) return 0;
  return Fail(1, FailureReport(failures, sounds));
}

int RenderRecipes(const RenderOptions& options) {
  const RecipeLines lines = ReadRecipeFile(*options.recipesFile, options);
  // Describing stops before PlanOutput and renders nothing. The accepted lines are printed even if
  // others were refused; the refusals then follow on standard error and make the status 1.
  if (options.describe) {
    std::string text;
    for (const SoundJob& job : lines.jobs) text += job.fileName + ": " + Recipe(job) + "\n";
    if (const int status = Print(text); status != 0) return status;
    return lines.refused.empty() ? 0 : Fail(1, FailureReport(lines.refused, lines.Sounds()));
  }
  const kivora::sound::SoundPlan plan = PlanOutput(options);
  return RenderMany(options, plan, lines.jobs, lines.refused);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before anything opens a file: the system hands out the lowest free descriptor, so
  // with standard error closed a file opened later could become descriptor 2 and receive the
  // messages.
  kivora::io::HoldClosedStandardDescriptors();
  kivora::io::RemoveTemporariesOnSignals();

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Invocation invocation;
  // The handlers split the exit status, 2 for a bad command line and 1 for other failures. They
  // are tried in order, so the one for UsageError has to stand first.
  try {
    invocation = ParseArguments(args);
  } catch (const UsageError& error) {
    return Fail(2, error.what());
  } catch (const std::exception& error) {  // a library the container needs is missing
    return Fail(1, error.what());
  }

  switch (invocation.command) {
    case Command::Help:
      // Building the help asks about libsndfile and may throw; caught here, that ends in a message
      // and status 1 instead of terminating the process.
      try {
        return Print(HelpText());
      } catch (const std::exception& error) {
        return Fail(1, error.what());
      }
    case Command::Version:
      return Print(VersionText());
    case Command::List:
      return Print(ListText());
    case Command::Render:
      break;
  }
  const RenderOptions& options = invocation.options;
  if (options.recipesFile) {
    try {
      return RenderRecipes(options);
    } catch (const UsageError& error) {
      return Fail(2, error.what());
    } catch (const std::exception& error) {
      return Fail(1, error.what());
    }
  }
  const bool drawn = options.random || options.mutate;
  // A seed given by the user passes through, so its draws can be repeated. A drawn run without one
  // gets a fresh seed, and a run that draws nothing falls back to 0.
  const std::uint64_t randomSeed = drawn && !options.recipe.seed ? FreshSeed() : options.recipe.seed.value_or(0);
  std::vector<SoundJob> jobs;
  try {
    // DrawLength may read the template here, ahead of the describe branch, so --mutate and
    // --random --audible need a readable template even with --describe.
    jobs = ExpandSounds(options, randomSeed, DrawLength(options));
  } catch (const std::exception& error) {
    return Fail(1, error.what());
  }
  if (options.describe) {
    std::string text;
    for (const SoundJob& job : jobs) text += Labelled(options, job) + "\n";
    return Print(text);
  }
  // The command line alone does not tell what was drawn, so the recipes are shown before rendering
  // starts. They go to standard error because standard output may carry the sound itself.
  if (drawn) {
    std::string text;
    for (const SoundJob& job : jobs) AddLine(text, "", Labelled(options, job));
    PutError(text);
  }
  try {
    const kivora::sound::SoundPlan plan = PlanOutput(options);
    if (options.ManySounds()) return RenderMany(options, plan, jobs);
    SoundNotes notes;
    // BuildOutput finishes before WriteOutput is entered, so a render that throws leaves the
    // output untouched. It also fills notes, which the warnings below read.
    WriteOutput(options.output, BuildOutput(plan, jobs.front(), options, &notes));
    Warn(TemplateWarnings(plan, options));
    Warn(SoundWarnings(options.output == "-" ? "standard output" : kivora::io::Quoted(options.output), jobs.front(),
                       options, notes));
  } catch (const UsageError& error) {
    return Fail(2, error.what());
  } catch (const std::exception& error) {
    return Fail(1, error.what());
  }
  return 0;
}
