/*
 * Checks the way from a command line to a list of sounds and back again. Arguments are parsed into
 * options, ExpandSounds turns those into jobs with a recipe and a file name, and Recipe spells a
 * job as one line of options. The round-trip tests split that line as a shell would, parse it and
 * compare the sound with the one they started from. Seeds are passed in by the tests, so even the
 * random sounds can be repeated. The last group checks which characters survive in a file name.
 */
#include "sound_set.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "options.h"
#include "render/catalog.h"

namespace kivora::cli {
namespace {

Invocation Parse(std::vector<std::string_view> args) { return ParseArguments(args); }

// Splits a line as a POSIX shell does for the quoting Recipe uses: words
// apart at spaces, single quotes kept together, '\'' for a quote.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from `word` being empty, so that '' counts as an empty word while a run of spaces
  // yields none.
  bool inWord = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', k + 1);
      word += line.substr(k + 1, close - k - 1);
      // Continues from the closing quote without ending the word, so adjoining pieces join:
      // 'it'\''s' is read as it, a quote and s, giving it's.
      k = close;
      inWord = true;
    } else if (c == '\\') {
      word += line[++k];
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

RenderOptions ParseRecipe(const std::string& recipe) {
  // `args` holds views into these strings, so `words` has to stay alive until parsing is done.
  const std::vector<std::string> words = ShellWords(recipe);
  std::vector<std::string_view> args(words.begin(), words.end());
  // A recipe describes only the sound and names no output, so one is added before parsing.
  args.push_back("-o");
  args.push_back("x");
  return ParseArguments(args).options;
}

TEST(ExpandSounds, AllTemplatesInTableOrderWithTheOptionsOnTop) {
  const RenderOptions options = Parse({"--all-templates", "--vcf", "--pitch", "99", "--seed", "3", "-o", "d"}).options;
  const std::vector<SoundJob> jobs = ExpandSounds(options, 0);
  ASSERT_EQ(jobs.size(), render::kSoundTemplates.size());
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const render::SoundTemplate& t = render::kSoundTemplates[k];
    render::SoundParameters expected;
    // Template first, then the two options, the order the test name asks for; the other way round
    // a template could overwrite them.
    render::ApplySoundTemplate(t, expected);
    expected.vcf = true;
    expected.pitch = 99;
    EXPECT_EQ(jobs[k].recipe.params, expected) << t.caption;
    EXPECT_EQ(jobs[k].recipe.seed, 3u);
  }
  // The number in the name is the template's own and not its index: entry 8 is Command10 and entry
  // 10 is Command15. Spaces in captions become underscores.
  EXPECT_EQ(jobs[0].fileName, "Command1-三味線.wav");
  EXPECT_EQ(jobs[8].fileName, "Command10-ﾌﾞﾚｽ_ﾉｲｽﾞ.wav");
  EXPECT_EQ(jobs[10].fileName, "Command15-Sweep_Pad.wav");

  const RenderOptions flac = Parse({"--all-templates", "--container", "flac", "-o", "d"}).options;
  EXPECT_EQ(ExpandSounds(flac, 0)[1].fileName, "Command2-木琴.flac");
  // Without --seed a template job carries no seed at all, which differs from carrying seed 0.
  EXPECT_FALSE(ExpandSounds(flac, 0)[1].recipe.seed);
}

TEST(ExpandSounds, RandomSoundKIsTheSeedPlusKMinusOne) {
  const RenderOptions options = Parse({"--random", "--count", "3", "--container", "opus", "-o", "d"}).options;
  // The largest 64-bit value as the first seed puts the wrap at the second sound: 2^64 - 1, then
  // 0, then 1.
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  const std::vector<SoundJob> jobs = ExpandSounds(options, last);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].recipe.seed, last);
  EXPECT_EQ(jobs[1].recipe.seed, 0u);  // wraps
  EXPECT_EQ(jobs[2].recipe.seed, 1u);
  EXPECT_EQ(jobs[1].recipe.params, RandomParameters(0));
  EXPECT_EQ(jobs[0].fileName, "random-18446744073709551615-1.opus");
  // The name keeps the seed the batch began with plus a position counted from 1, although this
  // sound's own seed is 1.
  EXPECT_EQ(jobs[2].fileName, "random-18446744073709551615-3.opus");

  // Without --count there is one sound, and -o names the file itself instead of a directory.
  const RenderOptions one = Parse({"--random", "-o", "one.wav"}).options;
  const std::vector<SoundJob> single = ExpandSounds(one, 11);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].recipe.params, RandomParameters(11));
  EXPECT_EQ(single[0].fileName, "one.wav");
}

TEST(ExpandSounds, TemplateThenOptionsOverTheDraw) {
  const RenderOptions options = Parse({"--random", "--template", "木琴", "--pitch", "200", "-o", "x"}).options;
  const SoundJob job = ExpandSounds(options, 21).front();
  // Three layers, each over the one before: the draw for seed 21, the template, then the single
  // option.
  render::SoundParameters expected = RandomParameters(21);
  render::ApplySoundTemplate(*render::FindSoundTemplate("木琴"), expected);
  expected.pitch = 200;
  EXPECT_EQ(job.recipe.params, expected);
}

// The line --describe and --random print gives the same sound back.
struct RecipeCase {
  const char* name;
  std::vector<std::string_view> args;
  // Handed to ExpandSounds as the random seed; the rows without --random pass 0.
  std::uint64_t randomSeed;
  friend void PrintTo(const RecipeCase& c, std::ostream* os) { *os << c.name; }
};

class RecipeRoundTrip : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(RecipeRoundTrip, ParsesBackToTheSameSound) {
  std::vector<std::string_view> args = GetParam().args;
  args.insert(args.end(), {"-o", "x"});
  const SoundJob job = ExpandSounds(ParseArguments(args).options, GetParam().randomSeed).front();
  const std::string recipe = Recipe(job);
  EXPECT_EQ(recipe.find('\n'), std::string::npos);
  const RenderOptions back = ParseRecipe(recipe);
  EXPECT_EQ(back.recipe.params, job.recipe.params) << recipe;
  // Compared as an optional, so a sound without a seed must not gain one on the way.
  EXPECT_EQ(back.recipe.seed, job.recipe.seed) << recipe;
}

// The noise row uses 2^64 - 1, which would be lost if the seed passed through a signed or
// floating-point number. The other texts contain spaces, parentheses or question marks that a
// shell would act on unquoted.
INSTANTIATE_TEST_SUITE_P(
    Sounds, RecipeRoundTrip,
    ::testing::Values(RecipeCase{"Defaults", {}, 0},
                      RecipeCase{"TextsWithSpacesAndShellCharacters", {"--waveform", "???", "--envelope", "4"}, 0},
                      RecipeCase{"GlideWithParentheses", {"--waveform", "12", "--pitch-mode", "2"}, 0},
                      RecipeCase{"EverySwitchAndSliders",
                                 {"--template", "Machine", "--bpo", "--vcf", "--resonance", "--pitch", "210",
                                  "--vcf-level", "1", "--wave-variation"},
                                 0},
                      RecipeCase{"NoiseWithSeed", {"--template", "破裂", "--seed", "18446744073709551615"}, 0},
                      RecipeCase{"RandomDraw", {"--random"}, 123456789},
                      RecipeCase{"RandomUnderATemplate", {"--random", "--template", "ﾌﾞﾚｽ ﾉｲｽﾞ"}, 99}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Recipe, SpellsTheSettingsWithListTexts) {
  SoundJob job;
  job.recipe.params.waveform = render::ListIndex(render::Waveform::TriangleWave);
  job.recipe.params.envelope = render::ListIndex(render::Envelope::FadeOut);
  job.recipe.params.vcf = true;
  job.recipe.seed = 42;
  // Only the text with a space is quoted. The sliders are printed even at their untouched values,
  // 70 and 50, while switches that are off are left out.
  EXPECT_EQ(Recipe(job),
            "--waveform 'TRIANGLE WAVE' --envelope フェードアウト --pitch-mode 周波数固定 --vcf --pitch 70 --vcf-level 50 "
            "--seed 42");
}

struct NameCase {
  const char* name;
  std::string_view in;
  std::string_view out;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class SafeFileNameCase : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameCase, KeepsOnlyWhatEveryFileSystemTakes) { EXPECT_EQ(SafeFileName(GetParam().in), GetParam().out); }

// Each replaced character gives exactly one underscore, and letters outside ASCII pass unchanged.
// A dot is replaced only at the end, where Windows would drop it; the one before an extension
// stays.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameCase,
    ::testing::Values(NameCase{"JapaneseKept", "Command2-木琴.wav", "Command2-木琴.wav"},
                      NameCase{"HalfWidthKanaKept", "Command24-ｻｳﾝﾄﾞﾄﾗｯｸ.flac", "Command24-ｻｳﾝﾄﾞﾄﾗｯｸ.flac"},
                      NameCase{"SpacesReplaced", "fret noise.wav", "fret_noise.wav"},
                      NameCase{"SeparatorsReplaced", "a/b\\c.wav", "a_b_c.wav"},
                      NameCase{"WindowsReservedReplaced", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
                      NameCase{"ControlsReplaced", "a\tb\x7f", "a_b_"},
                      NameCase{"TrailingDotReplaced", "name.", "name_"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::cli
