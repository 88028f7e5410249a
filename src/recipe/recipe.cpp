/*
 * Turns argument lists and recipe lines into settings and a recipe back into a line.
 * TokenizeRecipe splits text into words with shell-like quoting, ParseRecipe feeds them through
 * the option table, and FormatRecipe lets the same table print the result. Options only collect
 * overrides while they are scanned; Resolve then merges defaults, template and overrides into
 * params, which is what gets printed.
 */
#include "recipe/recipe.h"

#include "recipe/errors.h"
#include "recipe/option_scanner.h"
#include "recipe/option_table.h"

namespace kivora::recipe {

namespace {

bool Blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Inside "...": a backslash escapes only a quote or a backslash.
std::size_t TakeDoubleQuoted(std::string_view line, std::size_t at, std::string& word) {
  // Starts on the opening quote and returns the place of the closing one, which the caller's loop
  // then steps over. A backslash before any other character is kept, so "a\b" stays as it is.
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
    word += line[at];
  }
  if (at == line.size()) throw UsageError(UsageKind::OpenQuote, "", "\"", "the recipe ends inside a double quote");
  return at;
}

std::size_t TakeSingleQuoted(std::string_view line, std::size_t at, std::string& word) {
  // Nothing is escaped in single quotes, so the next quote always closes.
  const std::size_t close = line.find('\'', at + 1);
  if (close == std::string_view::npos) throw UsageError(UsageKind::OpenQuote, "", "'", "the recipe ends inside a single quote");
  word += line.substr(at + 1, close - at - 1);
  return close;
}

bool PlainWordByte(char c) noexcept {
  // char may be signed, which would make bytes of 0x80 and above negative. Those bytes count as
  // plain, so UTF-8 text such as 木琴 needs no quotes.
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte >= 0x80 ||
         std::string_view("_-.,/+:=@%").find(c) != std::string_view::npos;
}

}  // namespace

render::SoundParameters SettingOverrides::ApplyTo(render::SoundParameters params) const {
  if (waveform) params.waveform = *waveform;
  if (envelope) params.envelope = *envelope;
  if (pitchMode) params.pitchMode = *pitchMode;
  if (pitch) params.pitch = *pitch;
  if (vcfLevel) params.vcfLevel = *vcfLevel;
  // Switches are joined with "or": an override can turn one on but cannot turn off one that the
  // template set.
  params.waveVariation = params.waveVariation || waveVariation;
  params.bigChange = params.bigChange || bigChange;
  params.bpo = params.bpo || bpo;
  params.vcf = params.vcf || vcf;
  params.resonance = params.resonance || resonance;
  return params;
}

// Starts from fresh defaults each time, so calling it again gives the same params. It must run
// after the last option is applied and before FormatRecipe.
void Recipe::Resolve() {
  render::SoundParameters base;
  if (soundTemplate != nullptr) render::ApplySoundTemplate(*soundTemplate, base);
  params = overrides.ApplyTo(base);
}

std::vector<std::string> TokenizeRecipe(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (Blank(c)) {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is cleared before the next word.
      word.clear();
      inWord = false;
      continue;
    }
    // "# ..." after a blank, or first: the rest of the line is a comment.
    if (!inWord && c == '#') break;
    // Kept apart from the word's text so that '' yields an empty word. Quoted and bare pieces that
    // touch form one word: 'a b'c gives "a bc".
    inWord = true;
    if (c == '\'') {
      at = TakeSingleQuoted(line, at, word);
    } else if (c == '"') {
      at = TakeDoubleQuoted(line, at, word);
    } else if (c == '\\') {
      if (++at == line.size()) throw UsageError(UsageKind::OpenQuote, "", "\\", "the recipe ends with a lone backslash");
      word += line[at];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Writes a word so that TokenizeRecipe reads back the same text. An empty one becomes '', and a
// word with # in it is quoted so that it cannot start a comment.
std::string QuoteRecipeWord(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) plain = plain && PlainWordByte(c);
  if (plain) return std::string(text);
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  const auto anywhere = [](const OptionRow& row) { return row.anywhere; };
  // Runs first so that --help works even on a line with mistakes. The returned line then holds
  // just the command; its recipe is not resolved.
  if (const OptionRow* command = FirstGiven(args, OptionTable(), anywhere)) {
    command->apply(line, *command, {});
    return line;
  }
  ScanOptions(args, OptionTable(),
              [&line](const OptionRow& row, const GivenOption& given) { row.apply(line, row, given); });
  line.recipe.Resolve();
  return line;
}

Recipe ParseRecipe(std::span<const std::string_view> tokens) {
  CommandLine line;
  // The whole table is scanned so prefixes and messages match kivora-render's.
  ScanOptions(tokens, OptionTable(), [&line](const OptionRow& row, const GivenOption& given) {
    // Checked before apply, so a refused option changes nothing.
    if (!row.inRecipe) {
      throw UsageError(UsageKind::NotInRecipe, row.MessageName(), "", row.MessageName() +
                       " is not part of a recipe, which holds a sound's settings, --seed, --format and --container");
    }
    row.apply(line, row, given);
  });
  Recipe& recipe = line.recipe;
  recipe.Resolve();
  if (recipe.format) {
    // Without a container the check assumes wav. Without a format there is nothing to check.
    CheckContainerHolds(recipe.container.value_or(Container::Wav), recipe.format->rate, recipe.format->bits,
                        recipe.format->isFloat);
  }
  return recipe;
}

Recipe ParseRecipe(std::string_view line) {
  const std::vector<std::string> words = TokenizeRecipe(line);
  // The tokens only point into words, which must stay unchanged until parsing is done.
  const std::vector<std::string_view> tokens(words.begin(), words.end());
  return ParseRecipe(tokens);
}

Recipe ParseNamedRecipe(std::string_view line) {
  std::vector<std::string> words = TokenizeRecipe(line);
  // Drops a leading name such as "laser:" and reads the rest. The colon must touch the name: in
  // "laser : --pitch 90" the first word stays and is refused as an operand.
  if (!words.empty() && !words.front().starts_with('-') && words.front().ends_with(':')) words.erase(words.begin());
  const std::vector<std::string_view> tokens(words.begin(), words.end());
  return ParseRecipe(tokens);
}

// Neither parser above calls this, so callers that want these rules must run it themselves.
void CheckLevelsHaveFormat(const Recipe& recipe) {
  const Finish& f = recipe.finish;
  // Picks the first option in this fixed order, not in the order given: --fade and --gain without
  // --format name --gain.
  const char* first = recipe.gain       ? "--gain"
                      : recipe.norm     ? "--norm"
                      : f.removeDc      ? "--remove-dc"
                      : f.length        ? "--length"
                      : f.fade          ? "--fade"
                      : f.trim          ? "--trim"
                      : f.loudness      ? "--loudness"
                      : f.truePeak      ? "--true-peak"
                                        : nullptr;
  if (first != nullptr && !recipe.format) {
    throw UsageError(UsageKind::Combination, first, "",
                     std::string(first) +
                         " changes the converted sound; give --format too (without it the file holds the window's "
                         "own bytes)");
  }
  if (recipe.norm && f.loudness) {
    throw UsageError(UsageKind::Combination, "--loudness", "", "--loudness and --norm both set the level; give one of them");
  }
  if (f.fade && !f.length && !f.trim) {
    throw UsageError(UsageKind::Combination, "--fade", "", "--fade shapes the end of --length or --trim; give one of them");
  }
}

std::string FormatRecipe(const Recipe& recipe) {
  std::string line;
  for (const OptionRow& row : OptionTable()) {
    if (row.print) row.print(recipe, line);
  }
  // Each print begins its text with a blank, so the first one is cut off. An empty line has none
  // to cut.
  return line.empty() ? line : line.substr(1);
}

}  // namespace kivora::recipe
