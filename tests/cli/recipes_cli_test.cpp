// The real kivora-render reading recipes: --recipes from a file and from
// standard input, the --random -> --recipes round trip, --mutate, printed
// recipes that carry their format, names a game developer types, and
// --names ascii.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "sound/wave_format.h"
#include "recipe/recipe.h"
#include "render/catalog.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using sound::fixtures::ReadBytes;
using sound::fixtures::ScratchDir;
using sound::fixtures::TemplateFile;
using sound::fixtures::WriteBytes;

// Splits text at newlines and drops them. A newline at the end adds no empty entry, so "a\nb\n"
// gives two lines and empty text gives none; the size can thus be compared with the number of
// recipes printed. Blank lines in the middle stay as empty strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test gets a fresh fixture, and with it a scratch folder that already holds the wave
// template. The usual path is WriteText for the recipe lines, Run for the program, then Files and
// ReadBytes for what it wrote, with Single giving the reference bytes of one recipe rendered
// alone.
class RecipesCli : public ::testing::Test {
 protected:
  // The template must exist before the test body starts, because Run names it on every command
  // line. A test that wrote its own "wav.wav" at the top of the scratch folder would replace it
  // for later runs.
  void SetUp() override { WriteBytes(Template(), TemplateFile(sound::kDefaultWaveFormat, 11025, 16)); }
  std::string Template() const { return (dir_ / "wav.wav").string(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Takes args by value, so putting the template option in front leaves the caller's vector as it
  // was and tests can reuse it. By default standard input is /dev/null, which reads as empty; a
  // test that feeds "--recipes -" passes a file's path instead.
  RunResult Run(std::vector<std::string> args, const std::string& stdinFrom = "/dev/null") const {
    args.insert(args.begin(), {"--wav-template", Template()});
    return RunRender(args, {}, -1, stdinFrom);
  }
  // Returns the path it wrote, so a call can stand directly inside an argument list. Writing the
  // same name again replaces the text.
  std::string WriteText(const std::string& name, const std::string& text) const {
    WriteBytes(Path(name), AsBytes(text));
    return Path(name);
  }
  // Names only, without their folder, and not recursive. The set sorts them, since a directory is
  // listed in no fixed order. A folder that does not exist makes the iterator throw, which fails
  // the test.
  std::set<std::string> Files(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // The single render of a recipe line, as a shell would pass its words.
  sound::fixtures::Bytes Single(const std::string& recipeLine, const std::string& file) const {
    // Quotes in the line are resolved here, because the program receives finished words and no
    // shell runs in between.
    std::vector<std::string> args = recipe::TokenizeRecipe(recipeLine);
    args.insert(args.end(), {"-o", Path(file)});
    const RunResult run = Run(args);
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning bytes cannot do.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadBytes(Path(file));
  }

  ScratchDir dir_;
};

// Every printed line fed back gives the same files, byte for byte.
TEST_F(RecipesCli, RandomLinesFedToRecipesGiveTheSameFiles) {
  // Once with no format options, once with a format and container. The --recipes run below gets
  // neither option, so in the second pass the format can only come from the printed lines
  // themselves.
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{}, std::vector<std::string>{"--format", "48000,16,2", "--container", "flac"}}) {
    // Both folders are emptied for each pass; files left from the first format would otherwise
    // turn up in the listings of the second. Removing a folder that does not exist yet is no
    // error.
    std::filesystem::remove_all(Path("a"));
    std::filesystem::remove_all(Path("b"));
    std::vector<std::string> args{"--random", "--seed", "70", "--count", "6", "-o", Path("a")};
    args.insert(args.end(), format.begin(), format.end());
    const RunResult random = Run(args);
    ASSERT_EQ(random.exitCode, 0) << random.err;
    // Standard error holds the program's warnings too; the reader skips them.
    const RunResult recipes = Run({"--recipes", WriteText("lines.txt", random.err), "-o", Path("b"), "--quiet"});
    ASSERT_EQ(recipes.exitCode, 0) << recipes.err;
    EXPECT_EQ(recipes.err, "");
    // The count comes first, because two empty folders would also compare equal below.
    ASSERT_EQ(Files("b").size(), 6u);
    EXPECT_EQ(Files("b"), Files("a"));
    for (const std::string& name : Files("a")) {
      EXPECT_EQ(ReadBytes(Path("b/" + name)), ReadBytes(Path("a/" + name))) << name;
    }
  }
}

// Good and bad lines together: each bad line is reported and the good ones are still written. The
// input has ten lines; the comment and the blank one are no recipes, which leaves eight.
TEST_F(RecipesCli, FromStandardInputWithCommentsBlankLinesAndBadLines) {
  const std::string text =
      "# sounds for level 1\n"
      "\n"
      "jump: --template 木琴 --pitch 140\n"
      "  coin.wav : --waveform \"TRIANGLE WAVE\" --envelope fade-out --vcf --vcf-level=80\n"
      "boom: --template 破裂 --pitch 300\n"
      "no name here\n"
      "bell: --template 鉄 --format 22050,16,1 --container flac\n"
      "jump.wav: --template 電話\n"
      "odd: --waveform 'Inv Sine\n"
      "loud: --template 鉄 --gain 3\n";
  const RunResult run = Run({"--recipes", "-", "-o", Path("out"), "--quiet"}, WriteText("in.txt", text));
  // A single failed line is enough for exit code 1, even though three files were written.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "kivora-render: 5 of 8 files failed:\n"
            "  line 5 ('boom'): --pitch: '300' is out of range, allowed 70..210\n"
            "  line 6: no NAME: before the recipe (lines read NAME: RECIPE)\n"
            "  line 8 ('jump.wav'): line 3 writes this file already\n"
            "  line 9 ('odd'): the recipe ends inside a single quote\n"
            "  line 10 ('loud'): --gain changes the converted sound; give --format too (without "
            "it the file holds the window's own bytes)\n");
  EXPECT_EQ(Files("out"), (std::set<std::string>{"jump.wav", "coin.wav", "bell.flac"}));
  EXPECT_EQ(ReadBytes(Path("out/jump.wav")), Single("--template 木琴 --pitch 140", "jump-one.wav"));
  // The two spellings differ on purpose: double against single quotes, fade-out against フェードアウト,
  // --vcf-level=80 against a separate value. The spaces around the name in the input are dropped
  // as well.
  EXPECT_EQ(ReadBytes(Path("out/coin.wav")),
            Single("--waveform 'TRIANGLE WAVE' --envelope フェードアウト --vcf --vcf-level 80", "coin-one.wav"));
  EXPECT_EQ(ReadBytes(Path("out/bell.flac")),
            Single("--template 鉄 --format 22050,16,1 --container flac", "bell-one.flac"));
}

// Format and container are inherited separately. Line a takes both from the run, b.flac already
// has the right extension and gets no second one, and c keeps its own wav container while still
// taking 44100,16,1 from the run.
TEST_F(RecipesCli, TheCommandLinesFormatAppliesToLinesWithoutTheirOwn) {
  const std::string file =
      WriteText("r.txt", "a: --template 電話\nb.flac: --template 電話\nc: --template 電話 --container wav\n");
  const RunResult run = Run({"--recipes", file, "--format", "44100,16,1", "--container", "flac", "-o", Path("o")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Files("o"), (std::set<std::string>{"a.flac", "b.flac", "c.wav"}));
  EXPECT_EQ(ReadBytes(Path("o/a.flac")), Single("--template 電話 --format 44100,16,1 --container flac", "a.flac"));
  // No --container here: with a .wav name the single render writes the WAV file that line c asked
  // for.
  EXPECT_EQ(ReadBytes(Path("o/c.wav")), Single("--template 電話 --format 44100,16,1", "c.wav"));

  // --describe prints the recipes to standard output and needs no -o folder.
  const RunResult described = Run({"--recipes", file, "--format", "44100,16,1", "--describe"});
  ASSERT_EQ(described.exitCode, 0) << described.err;
  // Index 2 is line c. The template name is spelled out as its settings, and the inherited format
  // is printed with them, so the line no longer depends on the options of the run that printed it.
  EXPECT_EQ(Lines(described.out)[2],
            "c.wav: --waveform Square --envelope 続く --pitch-mode 周波数SQUARE変動 --pitch 70 --vcf-level 50 "
            "--format 44100,16,1 --container wav");
}

TEST_F(RecipesCli, RefusesWhatDoesNotGoWithIt) {
  const std::string file = WriteText("r.txt", "a: --template 電話\n");
  // Each case breaks one rule. All but the first give -o, so that the complaint about a missing
  // folder cannot hide the message being tested.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--recipes", file}, "--recipes needs -o FOLDER, the folder to write into"},
      {{"--recipes", file, "-o", "-"}, "-o: many sounds go into a folder, not standard output"},
      {{"--recipes", file, "--random", "-o", "d"}, "--recipes takes every sound from its lines; it takes no --random"},
      {{"--recipes", file, "--pitch", "80", "-o", "d"},
       "--recipes takes every sound from its lines; it takes no sound settings"},
      {{"--recipes", file, "--template", "木琴", "-o", "d"},
       "--recipes takes every sound from its lines; it takes no --template"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_EQ(run.err, "kivora-render: " + c.message + "\n");
  }
  // The command line itself is well formed here, so a recipe file that cannot be opened counts as
  // a failure at run time: exit 1, not the 2 of the cases above.
  const RunResult missing = Run({"--recipes", Path("none.txt"), "-o", Path("d")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "kivora-render: cannot read '" + Path("none.txt") + "': No such file or directory\n");
}

TEST_F(RecipesCli, MutateIsReproducibleDiffersFromItsBaseAndPrintsItsRecipes) {
  const std::vector<std::string> args{"--mutate", "--template", "木琴", "--pitch", "140", "--seed", "9", "--count", "4"};
  std::vector<std::string> describe = args;
  describe.push_back("--describe");
  const RunResult first = Run(describe);
  // The same command line a second time, in a new process: only the seed may decide the mutations.
  const RunResult second = Run(describe);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  const std::vector<std::string> lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 4u);
  // The unmutated sound, 木琴 with pitch 140, written out the way --describe prints it. If the
  // printed order or wording of the settings changes, this text must follow, or the comparison
  // below can no longer fail.
  const std::string base = "--waveform Saw --envelope フェードアウト --pitch-mode 周波数固定 --pitch 140 --vcf-level 50";
  std::set<std::string> distinct;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Names carry the run's seed and count from 1, while k counts from 0.
    const std::string name = "mutate-9-" + std::to_string(k + 1) + ".wav: ";
    ASSERT_EQ(lines[k].substr(0, name.size()), name);
    const std::string line = lines[k].substr(name.size());
    // The seed is cut off first; with it still attached, the line would differ from the base even
    // if no setting had changed.
    EXPECT_NE(line.substr(0, line.find(" --seed")), base);
    // Each sound has its own seed, the run's plus k: 9, 10, 11 and 12 for the four lines.
    EXPECT_NE(line.find(" --seed " + std::to_string(9 + k)), std::string::npos) << line;
    distinct.insert(line);
  }
  EXPECT_EQ(distinct.size(), 4u);

  std::vector<std::string> render = args;
  render.insert(render.end(), {"-o", Path("m")});
  const RunResult run = Run(render);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The recipes, on standard error, among the warnings (sound 1 is silent).
  std::string recipesPrinted;
  // Walks standard error line by line and keeps each line's newline, so the lines that remain join
  // up to exactly the text --describe printed. Warnings are told apart by their prefix alone.
  for (std::size_t at = 0; at < run.err.size();) {
    const std::size_t end = run.err.find('\n', at);
    const std::string line = run.err.substr(at, end - at + 1);
    if (!line.starts_with("kivora-render: warning: ")) recipesPrinted += line;
    at = end == std::string::npos ? run.err.size() : end + 1;
  }
  EXPECT_EQ(recipesPrinted, first.out);
  // Sound k alone: --mutate --seed S+k-1, and its printed recipe.
  std::vector<std::string> third{"--mutate", "--template", "木琴", "--pitch", "140", "--seed", "11", "-o", Path("3.wav")};
  // Seed 11 is 9 + 3 - 1, the third sound of the batch. With no --count the output path names a
  // file, not a folder.
  ASSERT_EQ(Run(third).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path("m/mutate-9-3.wav")), ReadBytes(Path("3.wav")));
  // Cuts the "mutate-9-3.wav: " label off, as a single render takes the recipe without a name.
  EXPECT_EQ(ReadBytes(Path("m/mutate-9-3.wav")), Single(lines[2].substr(lines[2].find(": ") + 2), "3again.wav"));

  const RunResult both = Run({"--mutate", "--random", "-o", Path("x")});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(both.err, "kivora-render: --random and --mutate are one or the other\n");
}

TEST_F(RecipesCli, PrintedRecipesWithAFormatReproduceTheirFiles) {
  const std::vector<std::string> format{"--format", "48000,16,2", "--container", "flac"};
  // --quiet keeps the warnings out but still prints the recipes. The loop below relies on that: it
  // would take "kivora-render" from a warning line for the name of a sound.
  std::vector<std::string> random{"--random", "--seed", "31", "--count", "3", "-o", Path("r"), "--quiet"};
  random.insert(random.end(), format.begin(), format.end());
  const RunResult batch = Run(random);
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  for (const std::string& labelled : Lines(batch.err)) {
    // The label ends at the first ": ", and the recipe begins two characters later.
    const std::string name = labelled.substr(0, labelled.find(": "));
    const std::string line = labelled.substr(name.size() + 2);
    EXPECT_NE(line.find("--format 48000,16,2 --container flac"), std::string::npos) << line;
    // The printed line alone, to a name without .flac, writes the same file.
    EXPECT_EQ(Single(line, "again.bin"), ReadBytes(Path("r/" + name))) << name;
  }
  std::vector<std::string> describe{"--template", "ﾌﾞﾚｽ ﾉｲｽﾞ", "--describe"};
  describe.insert(describe.end(), format.begin(), format.end());
  const RunResult one = Run(describe);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  // A single sound is described without a "NAME: " label, so the line can be used as arguments as
  // it stands.
  EXPECT_EQ(one.out,
            "--waveform 'TRIANGLE WAVE' --envelope 'フェード イン/アウト' --pitch-mode ノイズ --pitch 70 --vcf-level 50 "
            "--format 48000,16,2 --container flac\n");
}

// Four ways to ask for one sound: the ASCII name, the same with capitals, the caption in
// full-width letters with a full-width space, and the settings one by one in mixed spellings. All
// must print the same canonical recipe, with pitch 70 and level 50 filled in.
TEST_F(RecipesCli, AsciiNamesAndOtherWidthsGiveTheSameSound) {
  const std::string expected =
      "--waveform 'TRIANGLE WAVE' --envelope 'フェード イン/アウト' --pitch-mode ノイズ --pitch 70 --vcf-level 50\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--template", "breath-noise"}, std::vector<std::string>{"--template", "Breath-Noise"},
        std::vector<std::string>{"--template", "ブレス　ノイズ"},
        std::vector<std::string>{"--waveform", "triangle-wave", "--envelope", "ﾌｪｰﾄﾞ ｲﾝ/ｱｳﾄ", "--pitch-mode",
                                 "NOISE"}}) {
    std::vector<std::string> describe = args;
    describe.push_back("--describe");
    const RunResult run = Run(describe);
    EXPECT_EQ(run.exitCode, 0) << args[1] << ": " << run.err;
    EXPECT_EQ(run.out, expected) << args[1];
  }
}

TEST_F(RecipesCli, AsciiNamesForTheTemplatesFolder) {
  const RunResult run = Run({"--all-templates", "--names", "ascii", "--container", "flac", "-o", Path("t")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> expected;
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    // Builds the expected name from the catalog: the first seven characters of the button name are
    // cut, so "Command2" leaves "2", and the ASCII name follows after a dash.
    expected.insert(std::string(t.button).substr(7) + "-" + std::string(t.ascii) + ".flac");
  }
  EXPECT_EQ(Files("t"), expected);
  // One name written out in full ties the derived set to a known result; the loop alone would
  // follow any change in the catalog.
  EXPECT_TRUE(expected.contains("10-breath-noise.flac"));
  EXPECT_EQ(ReadBytes(Path("t/10-breath-noise.flac")), Single("--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --container flac", "b.flac"));

  const RunResult bad = Run({"--all-templates", "--names", "latin", "-o", Path("t")});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "kivora-render: --names: 'latin' is not a naming, allowed captions or ascii\n");
}

// What cannot be read as recipe lines fails with its reason: a closed
// standard input (as `cat <&-` fails), an endless line, a line longer than
// a recipe can be. Nothing is written.
TEST_F(RecipesCli, InputThatCannotBeReadFailsWithItsReason) {
  const std::string longLine = WriteText("long.txt", "a: --template 電話\nb: --pitch " + std::string(70000, '7') + "\n");
  // /dev/zero never sends a newline, so only the length limit ends the reading. Standard input is
  // tried both as "-" and as /dev/stdin, and the message uses whichever name was given.
  const struct {
    std::string source;
    std::string stdinFrom;  // empty: closed
    std::string message;
  } cases[] = {
      {"-", "", "cannot read standard input: Bad file descriptor"},
      {"/dev/stdin", "", "cannot read '/dev/stdin': Bad file descriptor"},
      {"/dev/zero", "/dev/null", "cannot read '/dev/zero': line 1 is longer than 65536 bytes"},
      {"-", "/dev/zero", "cannot read standard input: line 1 is longer than 65536 bytes"},
      {longLine, "/dev/null", "cannot read '" + longLine + "': line 2 is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    const RunResult run = Run({"--recipes", c.source, "-o", Path("out")}, c.stdinFrom);
    EXPECT_EQ(run.exitCode, 1) << c.source;
    EXPECT_EQ(run.err, "kivora-render: " + c.message + "\n") << c.source;
    // Not even the output folder may appear: the input has to be read in full before anything is
    // created.
    EXPECT_FALSE(std::filesystem::exists(Path("out"))) << c.source;
  }
  // An empty standard input is no error: no sounds.
  const RunResult empty = Run({"--recipes", "-", "--describe"});
  // Run's default standard input, /dev/null, supplies the empty text.
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

// An editor's byte-order mark is no part of the first name or comment, and
// no name becomes a hidden file or a folder: leading dots become '_'.
TEST_F(RecipesCli, NamesWithAByteOrderMarkOrLeadingDots) {
  // The mark stands once before a name and once before a '#', where it would otherwise turn the
  // comment into a bad line. Each leading dot becomes one '_', so ".." gives "__.wav"; later dots
  // stay, so ".x.flac" keeps its extension.
  const struct {
    std::string text;
    std::vector<std::string> files;
  } cases[] = {
      {"\xEF\xBB\xBFkick: --template 電話\n", {"kick.wav"}},
      {"\xEF\xBB\xBF# drums\nkick: --template 電話\n", {"kick.wav"}},
      {"..: --template 電話\n...: --template 電話\n.hidden: --template 電話\n.x.flac: --template 電話\n",
       {"__.wav", "___.wav", "_hidden.wav", "_x.flac"}},
  };
  for (const auto& c : cases) {
    // Files compares the whole folder, so the files of the case before must be gone.
    std::filesystem::remove_all(Path("out"));
    const RunResult run = Run({"--recipes", WriteText("r.txt", c.text), "-o", Path("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Files("out"), std::set<std::string>(c.files.begin(), c.files.end())) << c.text;
  }
}

// A failing line names its line and its own name, never the file that
// another line then writes.
TEST_F(RecipesCli, AFailingLineNamesItselfNotAFileAnotherLineWrites) {
  // Both lines are called kick. The first fails on its pitch and so does not claim kick.wav; the
  // second may write it and is not refused as a duplicate.
  const RunResult run = Run({"--recipes", WriteText("r.txt", "kick: --pitch 999\nkick: --template 電話\n"), "-o",
                             Path("out")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kivora-render: 1 of 2 files failed:\n  line 1 ('kick'): --pitch: '999' is out of range, "
                     "allowed 70..210\n");
  EXPECT_EQ(Files("out"), std::set<std::string>{"kick.wav"});
}

// A line's own --gain and --norm win over the run's, each on its own: a
// line with its own level keeps it, one without takes the run's.
TEST_F(RecipesCli, ALinesOwnLevelsWinOverTheRuns) {
  const std::string file = WriteText(
      "levels.txt",
      "plain: --template 鉄\nquiet: --template 鉄 --gain -12\nnormed: --template 鉄 --norm=-3\n"
      "both: --template 鉄 --gain 2 --norm=-1\n");
  // --format is needed for the levels to be accepted at all, since --gain without it is refused.
  // The run sets only a gain here; the --describe run further down sets only a norm, so each level
  // is inherited once.
  const RunResult run = Run({"--recipes", file, "--format", "22050,16,1", "--gain", "-6", "-o", Path("out"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string format = " --format 22050,16,1";
  EXPECT_EQ(ReadBytes(Path("out/plain.wav")), Single("--template 鉄 --gain -6" + format, "plain.wav"));
  EXPECT_EQ(ReadBytes(Path("out/quiet.wav")), Single("--template 鉄 --gain -12" + format, "quiet.wav"));
  // The line sets only its norm, so the run's gain of -6 still applies beside it.
  EXPECT_EQ(ReadBytes(Path("out/normed.wav")), Single("--template 鉄 --gain -6 --norm=-3" + format, "normed.wav"));
  EXPECT_EQ(ReadBytes(Path("out/both.wav")), Single("--template 鉄 --gain 2 --norm=-1" + format, "both.wav"));
  // Shows that the gain really changes the bytes; if it had no effect, the comparisons above would
  // prove nothing.
  EXPECT_NE(ReadBytes(Path("out/plain.wav")), ReadBytes(Path("out/quiet.wav")));
  const RunResult described = Run({"--recipes", file, "--format", "22050,16,1", "--norm=-2", "--describe"});
  ASSERT_EQ(described.exitCode, 0) << described.err;
  const std::vector<std::string> lines = Lines(described.out);
  ASSERT_EQ(lines.size(), 4u);
  // The run now gives a norm and no gain. Lines without their own norm end in -2, the others keep
  // -3 and -1, and a gain is printed only where the line itself has one.
  EXPECT_TRUE(lines[0].ends_with("--format 22050,16,1 --norm=-2")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("--format 22050,16,1 --gain -12 --norm=-2")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("--format 22050,16,1 --norm=-3")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with("--format 22050,16,1 --gain 2 --norm=-1")) << lines[3];
}

}  // namespace
}  // namespace kivora::cli
