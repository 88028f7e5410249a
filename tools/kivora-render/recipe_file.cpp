/*
 * Turns lines of "NAME: RECIPE" text into render jobs and a list of refused lines. Both entry
 * points split their input at newlines and hand each line, with its number counted from 1, to one
 * RecipeReader, which skips it, queues a job or records a refusal. A UsageError spoils just its
 * own line, while input that cannot be read, or an overlong line in it, throws RecipeFileError and
 * drops what was gathered. The reader remembers file names across lines, so lines go in by order
 * and Take comes last.
 */
#include "recipe_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "io/posix_file.h"
#include "io/standard_streams.h"
#include "recipe/recipe.h"
#include "recipe/values.h"

namespace kivora::cli {

namespace {

std::string_view Trimmed(std::string_view text) {
  // The set includes \r because the input is split at \n alone, which leaves a \r at the end of
  // each line of a CRLF file.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line longer than any recipe needs: the rest of the input is not read.
constexpr std::size_t kLongestLine = recipe::kLongestRecipe;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line's own finish wins, option by option, over the command line's.
recipe::Finish MergedFinish(const recipe::Finish& line, const recipe::Finish& run) {
  recipe::Finish merged = run;
  // The two are ORed, so a line can ask for the removal but cannot switch off the run's.
  merged.removeDc = line.removeDc || run.removeDc;
  if (line.length) merged.length = line.length;
  if (line.fade) merged.fade = line.fade;
  if (line.loudness) merged.loudness = line.loudness;
  if (line.truePeak) merged.truePeak = line.truePeak;
  if (line.trim) merged.trim = line.trim;
  return merged;
}


// Takes the lines one at a time, so the input is never held whole.
class RecipeReader {
 public:
  explicit RecipeReader(const RenderOptions& options) : options_(options) {}

  void Add(std::size_t number, std::string_view text) {
    // An editor's byte-order mark is not part of the first name.
    if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::string_view content = Trimmed(text);
    // The program's own messages ("kivora-render: warning: ...") share
    // standard error with the recipes --random prints.
    if (content.empty() || content.front() == '#' || content.starts_with("kivora-render: ")) return;
    const std::string where = "line " + std::to_string(number);
    // The first colon splits the line, so a recipe may hold more of them but a name cannot.
    const std::size_t colon = content.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : Trimmed(content.substr(0, colon));
    if (name.empty()) {
      result_.refused.push_back({{}, where + ": no NAME: before the recipe (lines read NAME: RECIPE)"});
      return;
    }
    std::string fileName = SafeFileName(name);
    try {
      recipe::Recipe sound = recipe::ParseRecipe(content.substr(colon + 1));
      if (!sound.format) sound.format = options_.recipe.format;
      if (!sound.container) sound.container = options_.recipe.container;
      if (!sound.gain) sound.gain = options_.recipe.gain;
      // A line's own level wins over the run's, --norm and --loudness alike.
      const bool ownNorm = sound.norm.has_value(), ownLoudness = sound.finish.loudness.has_value();
      if (!sound.norm && !ownLoudness) sound.norm = options_.recipe.norm;
      sound.finish = MergedFinish(sound.finish, options_.recipe.finish);
      // The merge may have just brought in the run's loudness, and ApplyFinish tests loudness
      // before norm, so the line's own --norm would be ignored if it stayed.
      if (ownNorm && !ownLoudness) sound.finish.loudness.reset();
      recipe::CheckLevelsHaveFormat(sound);
      // A name without a known audio extension gets its container's.
      if (!recipe::ContainerOf(fileName) || recipe::ExtensionOf(fileName).size() <= 1) {
        // The name is extended, not rewritten: whatever already follows its last dot stays.
        fileName += "." + std::string(recipe::ContainerExtension(sound.container.value_or(Container::Wav)));
      }
      // After the line's and the run's --container, the name's own extension decides, then WAV.
      const Container container = sound.container.value_or(recipe::ContainerOf(fileName).value_or(Container::Wav));
      CheckNameMatchesContainer("the name", fileName, container, false);
      if (sound.format) CheckContainerHolds(container, sound.format->rate, sound.format->bits, sound.format->isFloat);
      // The key is the finished file name, so two names that differ in the text but end up as one
      // file clash too. A line refused by the checks above claims no name, leaving it free for a
      // later line.
      const auto [earlier, fresh] = lineOfName_.emplace(fileName, number);
      if (!fresh) throw UsageError("line " + std::to_string(earlier->second) + " writes this file already");
      result_.jobs.push_back({sound, fileName});
    } catch (const UsageError& error) {
      // Its own name, not a file another line may write.
      result_.refused.push_back({{}, where + " (" + recipe::QuotedArgument(name) + "): " + error.what()});
    }
  }

  RecipeLines Take() { return std::move(result_); }

 private:
  // Held by reference, so the options must outlive the reader.
  const RenderOptions& options_;
  std::map<std::string, std::size_t> lineOfName_;
  RecipeLines result_;
};

}  // namespace

RecipeLines ReadRecipeLines(std::string_view text, const RenderOptions& options) {
  RecipeReader reader(options);
  std::size_t number = 1;
  // The <= lets a last line without a newline, or an empty text, end normally: "a\nb" gives starts
  // 0 and 2, then 4 ends the loop. After a final newline one empty line is added, which Add skips.
  for (std::size_t start = 0; start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    reader.Add(number, text.substr(start, end - start));
    start = end + 1;
  }
  return reader.Take();
}

RecipeLines ReadRecipeFile(const std::string& path, const RenderOptions& options) {
  const bool standardInput = path == "-" || io::NamesStandardStream(path, STDIN_FILENO);
  // stdin belongs to the process and stays open.
  const auto close = [](std::FILE* file) {
    if (file != stdin) std::fclose(file);
  };
  const std::unique_ptr<std::FILE, decltype(close)> file(standardInput ? stdin : std::fopen(path.c_str(), "rb"),
                                                         close);
  const std::string name = path == "-" ? "standard input" : io::Quoted(path);
  if (!file) throw RecipeFileError("cannot read " + name + ": " + io::SystemReason(errno));
  RecipeReader reader(options);
  std::string line;
  std::size_t number = 1;
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file.get());
    std::string_view rest(block, got);
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      // Leaves the newline in `rest`, so the check after the loop sees the same length and throws.
      if (line.size() + end > kLongestLine) break;
      line.append(rest.substr(0, end));
      reader.Add(number++, line);
      line.clear();
      rest.remove_prefix(end + 1);
    }
    // Without a newline, find gives npos and min picks the whole unfinished tail, so an endless
    // line is stopped before `line` grows past the limit.
    if (line.size() + std::min(rest.size(), rest.find('\n')) > kLongestLine) {
      throw RecipeFileError("cannot read " + name + ": line " + std::to_string(number) + " is longer than " +
                            std::to_string(kLongestLine) + " bytes");
    }
    // The tail waits here for the next block to complete it.
    line.append(rest);
    if (got < sizeof block) break;
  }
  // A short read means end of file or an error; testing before the last Add keeps a line cut off
  // by an error from being taken as a recipe.
  if (std::ferror(file.get())) throw RecipeFileError("cannot read " + name + ": " + io::SystemReason(errno));
  reader.Add(number, line);
  return reader.Take();
}

}  // namespace kivora::cli
