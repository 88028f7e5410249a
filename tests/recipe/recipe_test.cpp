/*
 * Tests recipe lines, the command-line text that holds a sound's settings, in both directions.
 * TokenizeRecipe is checked alone for its quoting rules; then FormatRecipe and ParseRecipe are run
 * against each other, with a Recipe printed, read back and printed again. Further tests pin the
 * exact printed text, the way a template combines with explicit options, and the full message of
 * the UsageError thrown for a refused line.
 */
#include "recipe/recipe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "recipe/errors.h"
#include "render/catalog.h"

namespace kivora::recipe {
namespace {

struct TokenCase {
  const char* name;
  std::string_view line;
  std::vector<std::string> words;
  // GoogleTest finds this by argument-dependent lookup and shows a failing row by its name instead
  // of its contents.
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
};

class Tokenize : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenize, SplitsAsTheQuotingSays) { EXPECT_EQ(TokenizeRecipe(GetParam().line), GetParam().words); }

// In the row that yields it's, the first quoted part closes, \' adds a bare quote and a second
// part opens, all in one word. Inside double quotes a backslash is dropped before a quote or
// another backslash but kept before d. The lambda turns row names into test names, so they must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tokenize,
    ::testing::Values(
        TokenCase{"Empty", "", {}}, TokenCase{"BlanksOnly", " \t\r\n", {}},
        TokenCase{"PlainWords", "--pitch 140  --vcf", {"--pitch", "140", "--vcf"}},
        TokenCase{"TabsAndLineEnd", "--bpo\t--vcf\r\n", {"--bpo", "--vcf"}},
        TokenCase{"SingleQuotesKeepSpaces", "--waveform 'Inv Sine'", {"--waveform", "Inv Sine"}},
        TokenCase{"SingleQuotesKeepBackslashAndDoubleQuote", R"('a\b"c')", {R"(a\b"c)"}},
        TokenCase{"QuoteInsideSingleQuotes", R"('it'\''s')", {"it's"}},
        TokenCase{"DoubleQuotes", R"(--waveform "TRIANGLE WAVE")", {"--waveform", "TRIANGLE WAVE"}},
        TokenCase{"DoubleQuotesEscapeQuoteAndBackslash", R"("a\"b\\c\d")", {R"(a"b\c\d)"}},
        TokenCase{"BackslashEscapesABlank", R"(Inv\ Sine)", {"Inv Sine"}},
        TokenCase{"QuotedPartsJoinOneWord", R"(--waveform='Inv 'Sine)", {"--waveform=Inv Sine"}},
        TokenCase{"EmptyQuotesAreAnEmptyWord", "-o ''", {"-o", ""}},
        TokenCase{"Utf8PassesThrough", "--envelope フェード\\ イン/アウト", {"--envelope", "フェード イン/アウト"}},
        TokenCase{"NoShellExpansion", "$HOME `ls` *.wav ~", {"$HOME", "`ls`", "*.wav", "~"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Tokenize, RefusesAnOpenQuoteOrALoneBackslash) {
  // The third line ends in an escaped quote, which belongs to the word and leaves the double quote
  // open. The fourth ends in a backslash with nothing after it to escape.
  for (const std::string_view line : {"--waveform 'Inv Sine", "--waveform \"Inv", "--waveform \"a\\\"", "--vcf \\"}) {
    EXPECT_THROW(TokenizeRecipe(line), UsageError) << line;
  }
}

// Every list text, every switch and the slider bounds survive printing and
// reading back, with the seed, format and container.
TEST(FormatRecipe, ReadsBackAsTheSameRecipe) {
  std::vector<Recipe> recipes;
  for (int k = 0; k < render::kWaveformCount; ++k) {
    // The remainders of k mix the settings, and an optional part left unset must come back unset
    // too: k = 4 has a seed but no format, container, gain or norm.
    Recipe r;
    r.params.waveform = static_cast<std::int16_t>(k);
    r.params.envelope = static_cast<std::int16_t>(k % render::kEnvelopeCount);
    r.params.pitchMode = static_cast<std::int16_t>(k % render::kPitchModeCount);
    r.params.waveVariation = k % 2 == 0;
    r.params.bigChange = k % 3 == 0;
    r.params.bpo = k % 4 == 0;
    r.params.vcf = k % 5 == 0;
    r.params.resonance = k % 2 == 1;
    r.params.pitch = static_cast<std::int16_t>(k % 2 == 0 ? render::kMinPitch : render::kMaxPitch);
    r.params.vcfLevel = static_cast<std::int16_t>(k % 2 == 0 ? render::kMaxVcfLevel : render::kMinVcfLevel);
    if (k % 3 == 1) r.seed = 18446744073709551615ULL;
    if (k % 4 == 1) r.format = OutputFormat{48000, 32, true, 2};
    if (k % 4 == 3) r.format = OutputFormat{44100, 16, false, 1};
    // FLAC is set on the 16-bit rows because ParseRecipe refuses it with 32-bit float.
    if (k % 4 == 3) r.container = Container::Flac;
    if (k % 4 == 1) r.gain = Decibels{k % 3 == 0 ? -605 : 150};
    if (k % 4 == 3) r.norm = Decibels{k % 3 == 0 ? 0 : -1};
    recipes.push_back(r);
  }
  for (const Recipe& r : recipes) {
    const std::string line = FormatRecipe(r);
    const Recipe back = ParseRecipe(line);
    EXPECT_EQ(back.params, r.params) << line;
    EXPECT_EQ(back.seed, r.seed) << line;
    EXPECT_EQ(back.format, r.format) << line;
    EXPECT_EQ(back.container, r.container) << line;
    EXPECT_EQ(back.gain, r.gain) << line;
    EXPECT_EQ(back.norm, r.norm) << line;
    // Printing the parsed recipe must give the same line again, so the printed form is stable.
    EXPECT_EQ(FormatRecipe(back), line);
  }
}

TEST(FormatRecipe, SpellsTheSettingsWithListTexts) {
  Recipe r;
  r.params.waveform = 3;  // "Inv Sine"
  r.params.bpo = true;
  r.format = OutputFormat{48000, 16, false, 2};
  r.container = Container::Vorbis;
  // Waveform, envelope, pitch mode, pitch and VCF level are printed even when left at their
  // defaults, while the other switches and the seed stay out because they are not set. The blank
  // in Inv Sine calls for quotes, and the Vorbis container is spelled ogg.
  EXPECT_EQ(FormatRecipe(r),
            "--waveform 'Inv Sine' --envelope 続く --pitch-mode 周波数固定 --bpo --pitch 70 --vcf-level 50 "
            "--format 48000,16,2 --container ogg");
}

TEST(ParseRecipe, TemplateThenOverridesWhateverTheOrder) {
  const Recipe r = ParseRecipe("--pitch=133 --template 破裂 --vcf --waveform 'inv sine'");
  ASSERT_NE(r.soundTemplate, nullptr);
  EXPECT_EQ(r.soundTemplate->caption, "破裂");
  // Built by hand in the order that must hold: the template first, then the options on top. The
  // template 破裂 sets waveform 4, which the explicit inv sine turns into 3, while its envelope 1
  // stays.
  render::SoundParameters expected;
  render::ApplySoundTemplate(*r.soundTemplate, expected);
  expected.pitch = 133;
  expected.vcf = true;
  expected.waveform = 3;
  EXPECT_EQ(r.params, expected);
  EXPECT_FALSE(r.seed);
  EXPECT_FALSE(r.format);
  EXPECT_FALSE(r.container);
}

struct RefusalCase {
  const char* name;
  std::string_view line;
  std::string message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ParseRecipeRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ParseRecipeRefuses, WithTheMessage) {
  try {
    ParseRecipe(GetParam().line);
    // Reached only when nothing was thrown; without it an accepted line would pass the test.
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

// The option named before this text has one fixed spelling whatever was typed: --out=x is reported
// as -o, and -h as --help.
constexpr const char* kNotInRecipe =
    " is not part of a recipe, which holds a sound's settings, --seed, --format and --container";

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseRecipeRefuses,
    ::testing::Values(RefusalCase{"Output", "--pitch 80 -o x.wav", std::string("-o") + kNotInRecipe},
                      RefusalCase{"OutputByPrefix", "--out=x", std::string("-o") + kNotInRecipe},
                      RefusalCase{"Random", "--random --seed 4", std::string("--random") + kNotInRecipe},
                      RefusalCase{"Help", "-h", std::string("--help") + kNotInRecipe},
                      RefusalCase{"Operand", "--vcf loud",
                                  "unexpected argument 'loud'; the output file goes after -o "
                                  "(see --help)"},
                      RefusalCase{"FlacFloat", "--format 44100,32f,1 --container flac",
                                  "--container flac holds 8, 16 or 24 bits, not 32f; choose another width with "
                                  "--format"},
                      RefusalCase{"OpenQuote", "--waveform 'Inv", "the recipe ends inside a single quote"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::recipe
