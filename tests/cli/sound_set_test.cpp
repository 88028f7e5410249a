/*
 * Checks how command-line words become render jobs and back: parsed options plus a random seed go
 * through ExpandSounds to jobs, and Recipe prints a job as text that parses again. Settings build
 * up in a fixed order: defaults or a seeded draw, then a template, then explicit options.
 * ShellWords and ParseRecipe close the loop by splitting a recipe as a shell would. File names are
 * checked on their own, for the characters that get replaced.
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
  // This flag, not an empty word, tells whether a word is pending: '' gives an empty word, while
  // repeated spaces give none.
  bool inWord = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      // Nothing is special between single quotes, so the text runs to the next one: for 'a b' at k
      // = 0, close is 4 and substr(1, 3) yields a b.
      const std::size_t close = line.find('\'', k + 1);
      word += line.substr(k + 1, close - k - 1);
      k = close;
      inWord = true;
    } else if (c == '\\') {
      // A quote inside a word arrives as 'it'\''s': the parts it, ' and s are appended with no
      // space between, giving the single word it's.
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

// The views in args point into words, so words has to live until parsing is done. A recipe names
// no output, hence the added -o x.
RenderOptions ParseRecipe(const std::string& recipe) {
  const std::vector<std::string> words = ShellWords(recipe);
  std::vector<std::string_view> args(words.begin(), words.end());
  args.push_back("-o");
  args.push_back("x");
  return ParseArguments(args).options;
}

// The golden draws: what a seed means never changes.
TEST(RandomParameters, SeedsKeepTheirSettings) {
  // Fields not set here keep their defaults, so the comparison also pins that seed 5 draws the
  // default for each of them.
  render::SoundParameters five;
  five.bigChange = true;
  five.pitch = 165;
  five.vcfLevel = 201;
  EXPECT_EQ(RandomParameters(5), five);
  render::SoundParameters seven;
  seven.waveform = render::ListIndex(render::Waveform::InvSine);
  seven.envelope = render::ListIndex(render::Envelope::Cos);
  seven.waveVariation = true;
  seven.bpo = true;
  seven.pitch = 116;
  seven.vcfLevel = 303;
  EXPECT_EQ(RandomParameters(7), seven);
  EXPECT_EQ(RandomParameters(std::numeric_limits<std::uint64_t>::max()),
            RandomParameters(std::numeric_limits<std::uint64_t>::max()));
}

// The seeds are consecutive and fixed, so the counts are the same on each run and the tolerances
// cannot fail by chance.
TEST(RandomParameters, DrawsEverySettingEvenly) {
  // 42000 divides evenly by 14, 5, 3 and 2, giving expected counts of 3000, 8400, 14000 and 21000.
  constexpr int kDraws = 42000;
  std::array<int, render::kWaveformCount> waveforms{};
  std::array<int, render::kEnvelopeCount> envelopes{};
  std::array<int, render::kPitchModeCount> modes{};
  std::array<int, 5> switches{};
  std::set<int> pitches;
  std::set<int> levels;
  for (std::uint64_t seed = 0; seed < kDraws; ++seed) {
    const render::SoundParameters p = RandomParameters(seed);
    ++waveforms[static_cast<std::size_t>(p.waveform)];
    ++envelopes[static_cast<std::size_t>(p.envelope)];
    ++modes[static_cast<std::size_t>(p.pitchMode)];
    switches[0] += p.waveVariation;
    switches[1] += p.bigChange;
    switches[2] += p.bpo;
    switches[3] += p.vcf;
    switches[4] += p.resonance;
    pitches.insert(p.pitch);
    levels.insert(p.vcfLevel);
  }
  // Each count within about five standard deviations of its expectation.
  for (const int n : waveforms) EXPECT_NEAR(n, kDraws / 14, 300);
  // The standard deviation of a count is sqrt(n p (1 - p)): for p = 1/5 that is sqrt(6720), about
  // 82, so 450 is some 5.5 of them.
  for (const int n : envelopes) EXPECT_NEAR(n, kDraws / 5, 450);
  for (const int n : modes) EXPECT_NEAR(n, kDraws / 3, 500);
  for (const int n : switches) EXPECT_NEAR(n, kDraws / 2, 520);
  EXPECT_EQ(pitches.size(), 141u);  // every value of 70..210 comes up
  EXPECT_EQ(*pitches.begin(), 70);
  EXPECT_EQ(*pitches.rbegin(), 210);
  // 500 distinct values with 1 and 500 as the ends mean no level between them is missing; each is
  // expected about 84 times.
  EXPECT_EQ(levels.size(), 500u);
  EXPECT_EQ(*levels.begin(), 1);
  EXPECT_EQ(*levels.rbegin(), 500);
}

TEST(ExpandSounds, AllTemplatesInTableOrderWithTheOptionsOnTop) {
  const RenderOptions options = Parse({"--all-templates", "--vcf", "--pitch", "99", "--seed", "3", "-o", "d"}).options;
  const std::vector<SoundJob> jobs = ExpandSounds(options, 0);
  ASSERT_EQ(jobs.size(), render::kSoundTemplates.size());
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const render::SoundTemplate& t = render::kSoundTemplates[k];
    render::SoundParameters expected;
    render::ApplySoundTemplate(t, expected);
    // Set after the template, so --pitch 99 holds even where a template brings its own pitch.
    expected.vcf = true;
    expected.pitch = 99;
    EXPECT_EQ(jobs[k].params, expected) << t.caption;
    EXPECT_EQ(jobs[k].noiseSeed, 3u);
  }
  EXPECT_EQ(jobs[0].fileName, "Command1-三味線.wav");
  // The number in the name is not the index plus one: entry 8 is Command10 and entry 10 is
  // Command15. The space in the caption becomes an underscore.
  EXPECT_EQ(jobs[8].fileName, "Command10-ﾌﾞﾚｽ_ﾉｲｽﾞ.wav");
  EXPECT_EQ(jobs[10].fileName, "Command15-Sweep_Pad.wav");

  const RenderOptions flac = Parse({"--all-templates", "--container", "flac", "-o", "d"}).options;
  EXPECT_EQ(ExpandSounds(flac, 0)[1].fileName, "Command2-木琴.flac");
  EXPECT_FALSE(ExpandSounds(flac, 0)[1].noiseSeed);
}

// Sound k, counted from 1, uses seed + k - 1 for its noise and its draw, modulo 2^64: from the
// largest seed, three sounds use 18446744073709551615, 0 and 1.
TEST(ExpandSounds, RandomSoundKIsTheSeedPlusKMinusOne) {
  const RenderOptions options = Parse({"--random", "--count", "3", "--container", "opus", "-o", "d"}).options;
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  const std::vector<SoundJob> jobs = ExpandSounds(options, last);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].noiseSeed, last);
  EXPECT_EQ(jobs[1].noiseSeed, 0u);  // wraps
  EXPECT_EQ(jobs[2].noiseSeed, 1u);
  EXPECT_EQ(jobs[1].params, RandomParameters(0));
  // Names carry the seed given for the whole run plus the sound's number, not the sound's own
  // seed, which has wrapped by the third.
  EXPECT_EQ(jobs[0].fileName, "random-18446744073709551615-1.opus");
  EXPECT_EQ(jobs[2].fileName, "random-18446744073709551615-3.opus");

  // With a single sound, -o is the file itself and no name is generated.
  const RenderOptions one = Parse({"--random", "-o", "one.wav"}).options;
  const std::vector<SoundJob> single = ExpandSounds(one, 11);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].params, RandomParameters(11));
  EXPECT_EQ(single[0].fileName, "one.wav");
}

// The draw comes first, the template next, the options last: a setting the template leaves alone
// keeps its drawn value, and the pitch option beats both.
TEST(ExpandSounds, TemplateThenOptionsOverTheDraw) {
  const RenderOptions options = Parse({"--random", "--template", "木琴", "--pitch", "200", "-o", "x"}).options;
  const SoundJob job = ExpandSounds(options, 21).front();
  render::SoundParameters expected = RandomParameters(21);
  render::ApplySoundTemplate(*render::FindSoundTemplate("木琴"), expected);
  expected.pitch = 200;
  EXPECT_EQ(job.params, expected);
}

// The line --describe and --random print gives the same sound back.
struct RecipeCase {
  const char* name;
  std::vector<std::string_view> args;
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
  EXPECT_EQ(back.params, job.params) << recipe;
  // A job without a noise seed has to come back without one, so Recipe may not print a made-up
  // one.
  EXPECT_EQ(back.seed, job.noiseSeed) << recipe;
}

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

// Pitch and level are printed though they hold their defaults here, while the switches left off
// are not. TRIANGLE WAVE is quoted for its space; the Japanese texts need no quotes.
TEST(Recipe, SpellsTheSettingsWithListTexts) {
  SoundJob job;
  job.params.waveform = render::ListIndex(render::Waveform::TriangleWave);
  job.params.envelope = render::ListIndex(render::Envelope::FadeOut);
  job.params.vcf = true;
  job.noiseSeed = 42;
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

// Characters are replaced one for one, a:b becoming a_b. The last dot of "name." is replaced,
// while the dot before wav stays.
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
