// What a paste and a #recipe link take, what they refuse and say, and the
// short link the page writes.
#include "window/recipe_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipe/recipe.h"
#include "render/variation.h"

namespace kivora::window {
namespace {

using P = render::SoundParameters;

// Reads recipe text as the window takes it, from a link's fragment or from a paste, and compares
// the settings with those of a plain line run through recipe::ParseRecipe, which Parsed wraps. A
// result holds params when the text was taken and a refusal when it was not, with a note for
// options left aside, so the tests check params before they dereference it. The last tests go the
// other way, writing links and copied lines and reading them back.
P Parsed(std::string_view line) { return recipe::ParseRecipe(line).params; }

struct LinkCase {
  std::string name;
  std::string fragment;
  std::string sameAs;  // a recipe line giving the same settings
  bool noted;          // export options left aside
};

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, TakeEveryFormAPasteTakes) {
  const ReadRecipe read = ReadLinkRecipe(GetParam().fragment);
  ASSERT_TRUE(read.params) << read.refusal;
  EXPECT_EQ(*read.params, Parsed(GetParam().sameAs));
  EXPECT_EQ(!read.note.empty(), GetParam().noted) << read.note;
}

// The rows vary the spelling, not the meaning: the leading # may be absent, + and %20 both stand
// for a space, a file name with a colon in front is dropped, and neither case nor full-width
// letters matter.
INSTANTIATE_TEST_SUITE_P(
    RecipeText, Links,
    ::testing::ValuesIn(std::vector<LinkCase>{
        {"Plus", "#--waveform+saw+--pitch+140", "--waveform saw --pitch 140", false},
        {"PercentSpaces", "--waveform%20saw%20--vcf", "--waveform saw --vcf", false},
        {"EncodedJapanese",
         "--envelope%20%E3%83%95%E3%82%A7%E3%83%BC%E3%83%89%E3%82%A2%E3%82%A6%E3%83%88",
         "--envelope フェードアウト", false},
        {"RawJapanese", "#--template 木琴 --bpo", "--template 木琴 --bpo", false},
        {"NamedLineOfARecipesFile", "#random-7-4.wav:+--waveform+saw", "--waveform saw", false},
        {"AnyCase", "#--waveform+SAW", "--waveform saw", false},
        {"FullWidth", "#--waveform+%EF%BC%B3%EF%BD%81%EF%BD%97", "--waveform saw", false},
        {"ExportOptionsNoted", "#--pitch+91+--format+48000,16,2", "--pitch 91", true},
        {"EmptyIsTheDefault", "#", "", false},
    }),
    [](const auto& row) { return row.param.name; });

struct RefusalCase {
  std::string name;
  std::string text;
  std::string says;  // a part of the message
};

class BadLinks : public ::testing::TestWithParam<RefusalCase> {};

// The opening words belong to links; a refused paste starts differently, so the two readers can be
// told apart by their message.
TEST_P(BadLinks, AreRefusedSayingWhichWord) {
  const ReadRecipe read = ReadLinkRecipe(GetParam().text);
  EXPECT_FALSE(read.params);
  EXPECT_TRUE(read.refusal.starts_with("リンクのレシピを読めません。")) << read.refusal;
  EXPECT_NE(read.refusal.find(GetParam().says), std::string::npos) << read.refusal;
}

// The expected part is the offending word in its quotation marks where there is one to name; the
// open quote and the two lines joined by %0A are described instead.
INSTANTIATE_TEST_SUITE_P(RecipeText, BadLinks,
                         ::testing::ValuesIn(std::vector<RefusalCase>{
                             {"UnknownOption", "#--pich+140", "「--pich」"},
                             {"BadValue", "#--waveform+sawz", "「sawz」"},
                             {"OutOfRange", "#--pitch+999", "「999」"},
                             {"Operand", "#hello", "「hello」"},
                             {"RunOption", "#--random", "「--random」"},
                             {"OpenQuote", "#--template+'abc", "引用符"},
                             {"ManyLines", "#--pitch+90%0A--pitch+91", "一行"},
                         }),
                         [](const auto& row) { return row.param.name; });

TEST(RecipeText, PastesRefuseNothingToPasteAndManyLines) {
  EXPECT_EQ(ReadPastedRecipe("  \n").refusal,
            "クリップボードにレシピがありません。「レシピをコピー」でコピーした行を貼り付けてください。");
  EXPECT_EQ(ReadPastedRecipe("--pitch 90\n--pitch 91").refusal,
            "クリップボードに何行もあります。レシピは一行だけ貼り付けてください。");
  EXPECT_EQ(ReadPastedRecipe("--pich 90").refusal,
            "レシピを貼り付けられません。「--pich」という設定はありません。設定の名前を確かめてください。");
}

struct BlankCase {
  std::string name;
  std::string text;
  bool taken;
};

class PastedBlanks : public ::testing::TestWithParam<BlankCase> {};

// The desktop's clipboard trims every Unicode space; a pasted line keeps
// working with them around it, and a line made of them is nothing to paste.
TEST_P(PastedBlanks, AroundTheLineAreTrimmed) {
  const ReadRecipe read = ReadPastedRecipe(GetParam().text);
  if (GetParam().taken) {
    ASSERT_TRUE(read.params) << read.refusal;
    EXPECT_EQ(*read.params, Parsed("--waveform saw --pitch 140"));
  } else {
    EXPECT_FALSE(read.params);
    EXPECT_TRUE(read.refusal.starts_with("クリップボードにレシピがありません。")) << read.refusal;
  }
}

// The line separator and next line characters count as blanks at the ends, not as breaks that
// would make the text many lines.
INSTANTIATE_TEST_SUITE_P(RecipeText, PastedBlanks,
                         ::testing::ValuesIn(std::vector<BlankCase>{
                             {"IdeographicSpaces", "\u3000--waveform saw --pitch 140\u3000\u3000", true},
                             {"NoBreakSpaceAndTab", "\u00A0\t--waveform saw --pitch 140\u00A0", true},
                             {"LineSeparatorAtTheEnd", "--waveform saw --pitch 140\u2028", true},
                             {"NextLineAndVerticalTab", "\u0085\v--waveform saw --pitch 140\r\n", true},
                             {"OnlyWideBlanks", "\u3000\u2003\u205F", false},
                         }),
                         [](const auto& row) { return row.param.name; });

TEST(RecipeText, TooLongATextIsRefusedAndBadWordsAreShownCut) {
  // The prefix of 8 characters puts the text 8 over the limit, whatever the limit is.
  const std::string huge = "--pitch " + std::string(recipe::kLongestRecipe, '9');
  EXPECT_EQ(ReadPastedRecipe(huge).refusal, "クリップボードの文字が長すぎます。レシピは 64 KB までの一行です。");
  EXPECT_FALSE(ReadLinkRecipe("#" + huge).params);
  const ReadRecipe long_word = ReadPastedRecipe("--waveform " + std::string(500, 'x'));
  EXPECT_NE(long_word.refusal.find("…"), std::string::npos);
  // The word alone has 500 bytes, so a message under 400 cannot hold it whole.
  EXPECT_LT(long_word.refusal.size(), 400u);
}

TEST(RecipeText, TheWrittenLinkIsShortReadableAndReadsBack) {
  // Default settings need no words, and an empty fragment reads back as the defaults.
  EXPECT_EQ(WriteLinkRecipe(P{}), "");
  P p;
  p.waveform = 1;
  p.vcf = true;
  p.pitch = 140;
  // Only what differs from the defaults is written, with --vcf before --pitch.
  EXPECT_EQ(WriteLinkRecipe(p), "--waveform+saw+--vcf+--pitch+140");
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const P drawn = render::RandomParameters(seed);
    const std::string link = WriteLinkRecipe(drawn);
    // No percent sign is allowed, so nothing in a written link needs escaping; + stands for the
    // spaces.
    EXPECT_EQ(link.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-+"), std::string::npos) << link;
    const ReadRecipe read = ReadLinkRecipe("#" + link);
    ASSERT_TRUE(read.params) << link << ": " << read.refusal;
    EXPECT_EQ(*read.params, drawn) << link;
  }
}

TEST(RecipeText, TheCopiedLineIsKivoraRendersDescribeLine) {
  const P drawn = render::RandomParameters(9);
  // No seed is set: a copied line carries the settings alone.
  recipe::Recipe r;
  r.params = drawn;
  EXPECT_EQ(CopiedRecipe(drawn), recipe::FormatRecipe(r));
  EXPECT_EQ(Parsed(CopiedRecipe(drawn)), drawn);
}

}  // namespace
}  // namespace kivora::window
