// kivora-render's exit statuses in one table: 0 done, 1 when reading a
// template or recipe file, a render or a write fails (recipe lines that
// are refused included), 2 for a command line it cannot take. And its
// exact printed texts, against files kept beside this test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using sound::fixtures::ScratchDir;

// A row is plain data that the test body turns into a run: recipes becomes a file, args gets real
// paths, stdinFrom picks the standard input, and status and message are held against the result. A
// new refusal needs a new row and no new code.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the scratch folder
  std::string recipes;            // written to @/r.txt first when not empty
  const char* stdinFrom;          // nullptr: closed
  int status;
  const char* message;  // the start of standard error's first line, "" for none
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
  // struct, which has no stream operator, would be shown as a dump of its bytes.
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ExitCase> ExitCases() {
  // The same fault gives a different status by where it stands: on the command line it is 2, while
  // '--pitch 999' inside a recipe line makes that one sound fail and the run ends with 1. '--help'
  // wins even after a bad '--pitch 999'. Messages that quote a path stop at the opening quote,
  // because the scratch folder's name differs between runs.
  return {
      {"Rendered", {"-o", "@/a.wav"}, "", "/dev/null", 0, ""},
      {"Help", {"--help"}, "", "/dev/null", 0, ""},
      {"HelpWhereverItStands", {"--pitch", "999", "--help"}, "", "/dev/null", 0, ""},
      {"RecipesAllRendered", {"--recipes", "@/r.txt", "-o", "@/out"}, "a: --template 電話\n", "/dev/null", 0, ""},
      {"UnknownOption", {"--loudest", "-o", "@/a.wav"}, "", "/dev/null", 2, "kivora-render: unknown option '--loudest'"},
      {"ValueWithAnEqualsSign", {"--pitch=7=7", "-o", "@/a.wav"}, "", "/dev/null", 2, "kivora-render: --pitch: '7=7'"},
      {"NoOutput", {"--template", "鉄"}, "", "/dev/null", 2, "kivora-render: missing -o"},
      {"ManySoundsToOneFile", {"--all-templates", "-o", "@/x.wav"}, "", "/dev/null", 2, "kivora-render: -o: '"},
      {"RecipesWithASound", {"--recipes", "@/r.txt", "--pitch", "80", "-o", "@/out"}, "a: --pitch 70\n", "/dev/null",
       2, "kivora-render: --recipes takes every sound from its lines"},
      {"RecipesWithoutAFolder", {"--recipes", "@/r.txt"}, "a: --pitch 70\n", "/dev/null", 2,
       "kivora-render: --recipes needs -o FOLDER"},
      {"RecipeFileMissing", {"--recipes", "@/none.txt", "-o", "@/out"}, "", "/dev/null", 1,
       "kivora-render: cannot read '"},
      {"RecipesFromAClosedStandardInput", {"--recipes", "-", "-o", "@/out"}, "", nullptr, 1,
       "kivora-render: cannot read standard input: Bad file descriptor"},
      {"RecipeLineTooLong", {"--recipes", "@/r.txt", "-o", "@/out"}, "a: " + std::string(70000, 'x') + "\n",
       "/dev/null", 1, "kivora-render: cannot read '"},
      {"RecipeLineRefused", {"--recipes", "@/r.txt", "-o", "@/out"}, "a: --pitch 999\nb: --pitch 70\n", "/dev/null",
       1, "kivora-render: 1 of 2 files failed:"},
      {"RecipeLineWithARunOption", {"--recipes", "@/r.txt", "-o", "@/out"}, "a: -o x.wav\n", "/dev/null", 1,
       "kivora-render: 1 of 1 files failed:"},
      {"RecipeLineWithoutAName", {"--recipes", "@/r.txt", "-o", "@/out"}, "--pitch 70\n", "/dev/null", 1,
       "kivora-render: 1 of 1 files failed:"},
      {"RecipeLinesDescribedWithARefusal", {"--recipes", "@/r.txt", "--describe"}, "a: --pitch 999\n", "/dev/null", 1,
       "kivora-render: 1 of 1 files failed:"},
      {"TemplateMissing", {"--wav-template", "@/none.wav", "-o", "@/a.wav"}, "", "/dev/null", 1,
       "kivora-render: cannot open template '"},
      {"FolderMissing", {"-o", "@/none/a.wav"}, "", "/dev/null", 1, "kivora-render: cannot write '"},
      {"ContainerCannotHoldTheTemplate", {"--container", "opus", "-o", "@/a.opus"}, "", "/dev/null", 2,
       "kivora-render: --container opus holds"},
  };
}

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

// Prepares the recipe file, expands the paths, runs the program once, then checks the status and
// standard error. The output files themselves are not looked at here.
TEST_P(ExitStatus, IsTheOneForItsCase) {
  const ExitCase& c = GetParam();
  ScratchDir dir;
  // A row that passes '@/r.txt' must have recipe text, or the file would not be there and the row
  // would test a missing file instead.
  if (!c.recipes.empty()) sound::fixtures::WriteBytes(dir / "r.txt", AsBytes(c.recipes));
  std::vector<std::string> args;
  // The "@" counts at the start of an argument and nowhere else. substr(1) keeps the slash, so
  // '@/out' becomes the folder's path followed by '/out'.
  for (const std::string& arg : c.args) args.push_back(arg.starts_with("@") ? dir.path().string() + arg.substr(1) : arg);
  // The row's nullptr is handed over as an empty string, which is how this call asks for a closed
  // standard input. The row that uses it expects 'Bad file descriptor', which '/dev/null' would
  // not give.
  const RunResult run = RunRender(args, {}, -1, c.stdinFrom != nullptr ? c.stdinFrom : "");
  EXPECT_EQ(run.exitCode, c.status) << run.err;
  // An empty message needs its own branch: any text starts with "", so the prefix check below
  // would let stray warnings through on the runs that should print nothing.
  if (*c.message == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    // The start is fixed and the rest is left free, since it can hold a scratch path or the list
    // of failed lines. The newline check catches a message that was cut off.
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitStatus, ::testing::ValuesIn(ExitCases()), sound::fixtures::CaseName());

// Reads the kept file as raw bytes and copies them unchanged into a string, so line ends and UTF-8
// names must match byte for byte. KIVORA_CLI_GOLDEN has to be defined by the build as the folder
// of the kept files.
std::string Golden(const std::string& name) {
  const sound::fixtures::Bytes bytes = sound::fixtures::ReadBytes(std::filesystem::path(KIVORA_CLI_GOLDEN) / name);
  return {bytes.begin(), bytes.end()};
}

// The texts a person reads and a script parses, exactly.
TEST(PrintedTexts, ListIsExactlyAsKept) {
  const RunResult list = RunRender({"--list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, Golden("list.txt"));
}

TEST(PrintedTexts, EveryTemplatesRecipeIsExactlyAsKept) {
  // '--describe' prints the recipes and needs no '-o', unlike a run that renders.
  const RunResult run = RunRender({"--all-templates", "--describe"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Golden("describe_templates.txt"));
}

TEST(PrintedTexts, DrawnAndConvertedRecipesAreExactlyAsKept) {
  // The printed text of all the runs is joined in the order below and compared with one kept file,
  // so adding, removing or moving a run means updating that file too.
  std::string out;
  // The lists cover random and mutated sounds with fixed seeds, the largest unsigned 64-bit seed
  // (18446744073709551615), a half-width template name, and negative values given both after a
  // blank and after '='.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--random", "--seed", "5", "--count", "4", "--describe"},
        std::vector<std::string>{"--mutate", "--template", "鉄", "--seed", "5", "--count", "3", "--describe"},
        std::vector<std::string>{"--template", "ﾌﾞﾚｽ ﾉｲｽﾞ", "--bpo", "--vcf", "--resonance", "--pitch", "210",
                                 "--vcf-level", "500", "--seed", "18446744073709551615", "--format", "44100,32f,2",
                                 "--container", "caf", "--describe"},
        std::vector<std::string>{"--describe", "--template", "鉄", "--gain", "-6", "--norm=-1.5", "--format",
                                 "48000,16,1"}}) {
    const RunResult run = RunRender(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    out += run.out;
  }
  EXPECT_EQ(out, Golden("describe_drawn.txt"));
}

}  // namespace
}  // namespace kivora::cli
