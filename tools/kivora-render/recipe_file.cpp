#include "recipe_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "io/posix_file.h"
#include "recipe/recipe.h"
#include "recipe/values.h"

namespace kivora::cli {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

struct Line {
  std::size_t number;
  std::string_view text;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t number = 1;
  for (std::size_t start = 0; start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back({number, text.substr(start, end - start)});
    start = end + 1;
  }
  return lines;
}

// A line's own finish wins, option by option, over the command line's.
recipe::Finish MergedFinish(const recipe::Finish& line, const recipe::Finish& run) {
  recipe::Finish merged = run;
  merged.removeDc = line.removeDc || run.removeDc;
  if (line.length) merged.length = line.length;
  if (line.fade) merged.fade = line.fade;
  if (line.loudness) merged.loudness = line.loudness;
  if (line.truePeak) merged.truePeak = line.truePeak;
  if (line.trim) merged.trim = line.trim;
  return merged;
}

}  // namespace

RecipeLines ReadRecipeLines(std::string_view text, const RenderOptions& options, std::string_view source) {
  RecipeLines result;
  const std::filesystem::path folder(options.output);
  std::map<std::string, std::size_t> lineOfName;
  for (const Line& line : SplitLines(text)) {
    const std::string_view content = Trimmed(line.text);
    // The program's own messages ("kivora-render: warning: ...") share
    // standard error with the recipes --random prints.
    if (content.empty() || content.front() == '#' || content.starts_with("kivora-render: ")) continue;
    const std::string where = "line " + std::to_string(line.number) + ": ";
    const std::size_t colon = content.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : Trimmed(content.substr(0, colon));
    if (name.empty()) {
      result.refused.push_back(
          {std::filesystem::path(source), where + "no NAME: before the recipe (lines read NAME: RECIPE)"});
      continue;
    }
    std::string fileName = SafeFileName(name);
    try {
      recipe::Recipe sound = recipe::ParseRecipe(content.substr(colon + 1));
      if (!sound.format) sound.format = options.recipe.format;
      if (!sound.container) sound.container = options.recipe.container;
      if (!sound.gain) sound.gain = options.recipe.gain;
      // A line's own level wins over the run's, --norm and --loudness alike.
      const bool ownNorm = sound.norm.has_value(), ownLoudness = sound.finish.loudness.has_value();
      if (!sound.norm && !ownLoudness) sound.norm = options.recipe.norm;
      sound.finish = MergedFinish(sound.finish, options.recipe.finish);
      if (ownNorm && !ownLoudness) sound.finish.loudness.reset();
      recipe::CheckLevelsHaveFormat(sound);
      // A name without a known audio extension gets its container's.
      if (!recipe::ContainerOf(fileName) || recipe::ExtensionOf(fileName).size() <= 1) {
        fileName += "." + std::string(recipe::ContainerExtension(sound.container.value_or(Container::Wav)));
      }
      const Container container = sound.container.value_or(recipe::ContainerOf(fileName).value_or(Container::Wav));
      CheckNameMatchesContainer("the name", fileName, container, false);
      if (sound.format) CheckContainerHolds(container, sound.format->rate, sound.format->bits, sound.format->isFloat);
      const auto [earlier, fresh] = lineOfName.emplace(fileName, line.number);
      if (!fresh) throw UsageError("line " + std::to_string(earlier->second) + " writes this file already");
      result.jobs.push_back({sound, fileName});
    } catch (const UsageError& error) {
      if (std::filesystem::path(fileName).extension().empty()) {
        fileName += "." + std::string(recipe::ContainerExtension(options.recipe.container.value_or(Container::Wav)));
      }
      result.refused.push_back({folder / fileName, where + error.what()});
    }
  }
  return result;
}

std::string ReadRecipeFile(const std::string& path) {
  const auto close = [](std::FILE* file) {
    if (file != stdin) std::fclose(file);
  };
  const std::unique_ptr<std::FILE, decltype(close)> file(path == "-" ? stdin : std::fopen(path.c_str(), "rb"), close);
  const std::string name = path == "-" ? "standard input" : io::Quoted(path);
  if (!file) throw RecipeFileError("cannot read " + name + ": " + io::SystemReason(errno));
  std::string text;
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file.get());
    text.append(block, got);
    if (got < sizeof block) break;
  }
  if (std::ferror(file.get())) throw RecipeFileError("cannot read " + name + ": " + io::SystemReason(errno));
  return text;
}

}  // namespace kivora::cli
