// A recipe line is refused with kivora-render's own message for the same
// options written to standard output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "recipe/recipe.h"

namespace kivora::cli {
namespace {

// Gives the text with which the command line refuses the recipe's words, or "accepted" if it takes
// them.
std::string CommandLineMessage(std::string_view line) {
  const std::vector<std::string> words = recipe::TokenizeRecipe(line);
  // These views point into words, which must stay alive and unchanged until the parse is done.
  std::vector<std::string_view> args(words.begin(), words.end());
  // Supplies the output that ParseArguments demands, so a missing -o cannot hide the refusal under
  // test.
  args.insert(args.end(), {"-o", "-"});
  try {
    ParseArguments(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "accepted";
}

class RecipeRefusal : public ::testing::TestWithParam<std::string_view> {};

TEST_P(RecipeRefusal, SaysWhatKivoraRenderSays) {
  const std::string expected = CommandLineMessage(GetParam());
  // Guards the row itself: a line the command line accepts has no message to compare.
  ASSERT_NE(expected, "accepted");
  try {
    recipe::ParseRecipe(GetParam());
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    // expected is a std::string, so this compares text and not pointers.
    EXPECT_EQ(error.what(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, RecipeRefusal,
                         ::testing::Values("--loudest", "--v", "--wav=1", "--pitch 211", "--pitch 7O",
                                           "--vcf-level 0", "--waveform 14", "--envelope fade", "--pitch-mode ノイ",
                                           "--template Command9", "--seed -1", "--format 44100,16",
                                           "--format 44100,12,1", "--container xyz", "--vcf=1", "-x", "--vcf extra",
                                           "--format 44100,32f,2 --container flac",
                                           "--format 44100,16,2 --container opus"));

TEST(RecipeLine, TheDescribedLineGivesTheCommandLinesSound) {
  const std::vector<std::string_view> args{"--template", "ﾌﾞﾚｽ ﾉｲｽﾞ", "--pitch", "99", "--seed", "3", "-o", "-"};
  const RenderOptions options = ParseArguments(args).options;
  // The first six words are the three options with their values; a recipe leaves out the trailing
  // "-o -".
  const recipe::Recipe sound = recipe::ParseRecipe(std::span(args).first(6));
  EXPECT_EQ(sound.params, options.recipe.params);
  EXPECT_EQ(sound.seed, options.recipe.seed);
  // Formatting the recipe and parsing that text again must give back the same parameters.
  EXPECT_EQ(recipe::ParseRecipe(recipe::FormatRecipe(sound)).params, options.recipe.params);
}

}  // namespace
}  // namespace kivora::cli
