// The real kivora-render making many sounds, converting, describing, and
// failing to write: each batch file equals the single render of the same
// options, random sounds come back from their seeds, and every failure
// exits 1 with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "sound/wave_format.h"
#include "render/catalog.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using sound::fixtures::Bytes;
using sound::fixtures::ReadBytes;
using sound::fixtures::ScratchDir;
using sound::fixtures::TemplateFile;
using sound::fixtures::WriteBytes;

// Takes its first list by value, so the caller's list stays as it was and the copy grows. What is
// in b lands after a, which is the order in which the program sees the options.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Words of a recipe line as the shell would pass them (only the single
// quotes the program writes).
std::vector<std::string> Words(const std::string& line) {
  // Splits at spaces outside quotes and drops the quote marks themselves: --envelope 'a b' gives
  // two words, --envelope and a b. The tests that replay a printed recipe pass the result straight
  // to RunRender, with no shell in between.
  std::vector<std::string> words;
  std::string word;
  // Tells a word that has begun from the gap between words. Without it, an empty quoted word would
  // be lost and two spaces in a row would yield an empty word.
  bool open = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '\'') {
      // A quote toggles the state without ending the word, so quoted and plain parts that touch
      // stay one word, and '' counts as a word with no characters.
      quoted = !quoted;
      open = true;
    } else if (c == ' ' && !quoted) {
      if (open) words.push_back(word);
      word.clear();
      open = false;
    } else {
      word += c;
      open = true;
    }
  }
  // No space follows the last word, so it has to be stored after the loop.
  if (open) words.push_back(word);
  return words;
}

// A closing newline adds no empty entry: "a\nb\n" gives two lines. The tests rely on this when
// they compare the number of lines with the number of messages.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class BatchCli : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(Template(), TemplateFile(sound::kDefaultWaveFormat, 11025, 16)); }
  std::string Template() const { return (dir_ / "wav.wav").string(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> WithTemplate(std::vector<std::string> args) const {
    return Joined({"--wav-template", Template()}, args);
  }
  std::set<std::string> Files(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  ScratchDir dir_;
};

// Each --all-templates file against the single render of its template with
// the same options on top.
struct AllTemplatesCase {
  // The extension has no dot and must match the container that the options select, because the
  // test builds the expected file names from it.
  const char* name;
  std::vector<std::string> options;
  const char* extension;
  friend void PrintTo(const AllTemplatesCase& c, std::ostream* os) { *os << c.name; }
};

class BatchAllTemplates : public BatchCli, public ::testing::WithParamInterface<AllTemplatesCase> {};

TEST_P(BatchAllTemplates, EachFileEqualsTheSingleRender) {
  const AllTemplatesCase& c = GetParam();
  // The batch runs once with the case's options. The loop below then repeats those options with
  // one template at a time.
  const RunResult batch = RunRender(WithTemplate(Joined({"--all-templates", "-o", Path("all")}, c.options)));
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(batch.out, "");
  // No progress line when standard error is no terminal: only the clip
  // warnings, one for each file whose single render warns, in table order.
  std::string expectedWarnings;
  std::set<std::string> expectedNames;
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    std::string caption(t.caption);
    std::replace(caption.begin(), caption.end(), ' ', '_');
    // The file name is the button, a hyphen and the caption with its spaces turned into
    // underscores, as in Command2-木琴.wav.
    const std::string name = std::string(t.button) + "-" + caption + "." + c.extension;
    expectedNames.insert(name);
    // The same path is written again in every round, so it has to be read before the next render
    // replaces it.
    const std::string single = Path(std::string("one.") + c.extension);
    const RunResult run = RunRender(WithTemplate(Joined({"--template", std::string(t.caption), "-o", single}, c.options)));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir_ / "all" / name), ReadBytes(single)) << name;
    // A warning quotes the path it concerns, and the two runs write to different paths. Swapping
    // one.flac for all/ and the batch name, inside the quotes, leaves the rest of the text,
    // including any sample count, to be compared exactly.
    const std::string quotedSingle = "'" + single + "'";
    if (const std::size_t at = run.err.find(quotedSingle); at != std::string::npos) {
      expectedWarnings += run.err.substr(0, at) + "'" + Path("all/" + name) + "'" + run.err.substr(at + quotedSingle.size());
    } else {
      // With no path to swap, the text is taken as it is. For a render without a warning that adds
      // nothing.
      expectedWarnings += run.err;
    }
  }
  // One comparison of the whole text checks the wording, the order and that nothing else was
  // printed.
  EXPECT_EQ(batch.err, expectedWarnings);
  EXPECT_EQ(Files("all"), expectedNames);  // no temporary left beside them
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchAllTemplates,
    ::testing::Values(AllTemplatesCase{"AsSavingWrites", {}, "wav"},
                      // Every render draws noise: each starts from the seed, not from the last one's state.
                      AllTemplatesCase{"AllNoiseWithSeed", {"--waveform", "Noise", "--seed", "9"}, "wav"},
                      AllTemplatesCase{"AllNoiseFromTheStartState", {"--waveform", "Noise", "--vcf"}, "wav"},
                      AllTemplatesCase{"FlacConverted", {"--format", "44100,16,2", "--container", "flac"}, "flac"}),
    sound::fixtures::CaseName());

TEST_F(BatchCli, RandomSoundsComeBackFromTheirSeeds) {
  // File k of the batch uses seed 77 + k - 1, written below as 76 + k. The names carry the first
  // seed and the position instead, so random-77-3.wav is the sound of seed 79.
  const RunResult batch = RunRender(WithTemplate({"--random", "--seed", "77", "--count", "3", "-o", Path("r")}));
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(Files("r"), (std::set<std::string>{"random-77-1.wav", "random-77-2.wav", "random-77-3.wav"}));
  const std::vector<std::string> recipes = Lines(batch.err);
  ASSERT_EQ(recipes.size(), 3u) << batch.err;
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "random-77-" + std::to_string(k) + ".wav";
    // Recipes are printed in file order: file 1 belongs to entry 0 of the list.
    const std::string& line = recipes[static_cast<std::size_t>(k - 1)];
    ASSERT_TRUE(line.starts_with(name + ": ")) << line;
    EXPECT_NE(line.find("--seed " + std::to_string(76 + k)), std::string::npos) << line;
    const Bytes file = ReadBytes(dir_ / "r" / name);

    // The same sound alone from its seed, and from the printed settings.
    const RunResult alone =
        RunRender(WithTemplate({"--random", "--seed", std::to_string(76 + k), "-o", Path("alone.wav")}));
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(ReadBytes(Path("alone.wav")), file) << name;
    // Skips the name and the ": " after it. For random-77-1.wav that is 15 + 2 = 17 characters,
    // and what remains is a set of options that can be run again.
    const RunResult recipe =
        RunRender(WithTemplate(Joined(Words(line.substr(name.size() + 2)), {"-o", Path("recipe.wav")})));
    ASSERT_EQ(recipe.exitCode, 0) << recipe.err;
    EXPECT_EQ(ReadBytes(Path("recipe.wav")), file) << line;
  }
  // Seed 78 is the second sound of the batch. Sending it to standard output checks that this route
  // carries the same bytes as a file.
  const RunResult again = RunRender(WithTemplate({"--random", "--seed", "78", "-o", "-"}));
  EXPECT_EQ(AsBytes(again.out), ReadBytes(dir_ / "r" / "random-77-2.wav"));
}

// "Noise" sounds render in parallel, each from its own seed: every file of
// the batch equals the single render of its seed.
TEST_F(BatchCli, NoiseSoundsEqualTheirSingleRenders) {
  // Seeds run from 500 to 531, so file k is compared with seed 499 + k. A noise generator shared
  // between parallel sounds would mix their random numbers and break the match.
  const RunResult batch =
      RunRender(WithTemplate({"--random", "--seed", "500", "--count", "32", "--waveform", "Noise", "-o", Path("n")}));
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  for (int k = 1; k <= 32; ++k) {
    const RunResult alone =
        RunRender(WithTemplate({"--random", "--seed", std::to_string(499 + k), "--waveform", "Noise", "-o", "-"}));
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(AsBytes(alone.out), ReadBytes(dir_ / "n" / ("random-500-" + std::to_string(k) + ".wav"))) << k;
  }
}

TEST_F(BatchCli, FreshSeedIsPrintedAndReproduces) {
  const RunResult first = RunRender(WithTemplate({"--random", "--waveform", "Noise", "-o", Path("a.wav")}));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The recipe, and a warning when the fresh draw happens to be silent.
  std::vector<std::string> lines = Lines(first.err);
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("kivora-render: warning: "); });
  ASSERT_EQ(lines.size(), 1u) << first.err;
  EXPECT_NE(lines[0].find(" --seed "), std::string::npos) << lines[0];
  const RunResult second = RunRender(WithTemplate(Joined(Words(lines[0]), {"-o", Path("b.wav")})));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(ReadBytes(Path("a.wav")), ReadBytes(Path("b.wav")));
}

TEST_F(BatchCli, DescribePrintsTheRecipeAndRendersNothing) {
  // No template WAV is passed, and -o names a file that must not appear.
  const RunResult one = RunRender({"--template", "破裂", "--vcf", "--describe", "-o", Path("x.wav")});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "--waveform Noise --envelope フェードアウト --pitch-mode 周波数固定 --vcf --pitch 70 --vcf-level 50\n");
  EXPECT_EQ(one.err, "");

  const RunResult many = RunRender({"--all-templates", "--describe", "--container", "ogg"});
  EXPECT_EQ(many.exitCode, 0) << many.err;
  // A batch description goes to standard output with one line per template, each led by the file
  // name the batch would use.
  const std::vector<std::string> lines = Lines(many.out);
  ASSERT_EQ(lines.size(), 19u);
  // The container given is part of the recipe: the line alone writes the same file.
  EXPECT_EQ(lines[1],
            "Command2-木琴.ogg: --waveform Saw --envelope フェードアウト --pitch-mode 周波数固定 --pitch 70 --vcf-level 50 "
            "--container ogg");
  // SetUp wrote wav.wav. Any other entry would mean that one of the two runs had rendered
  // something, x.wav or a batch folder.
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"wav.wav"}));
}

// A file that cannot be written in the middle of a batch: the others are
// written, the run exits 1 naming it with its reason.
TEST_F(BatchCli, FailedFileInTheMiddleIsListedAndTheRestWritten) {
  // A folder under the name of one output file makes exactly that write fail, while the folder
  // around it stays writable.
  std::filesystem::create_directories(dir_ / "all" / "Command8-破裂.wav");
  const RunResult run = RunRender(WithTemplate({"--all-templates", "-o", Path("all")}));
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  // The report is a count followed by one indented line per failure, so a single failure gives two
  // lines.
  EXPECT_EQ(lines[0], "kivora-render: 1 of 19 files failed:");
  EXPECT_EQ(lines[1], "  '" + Path("all/Command8-破裂.wav") + "': Is a directory");
  const std::set<std::string> files = Files("all");
  // These are 18 written files and the folder that blocks the remaining one. A leftover temporary
  // file would raise the number.
  EXPECT_EQ(files.size(), 19u);
  const RunResult single = RunRender(WithTemplate({"--template", "Command24", "-o", "-"}));
  EXPECT_EQ(ReadBytes(dir_ / "all" / "Command24-ｻｳﾝﾄﾞﾄﾗｯｸ.wav"), AsBytes(single.out));
}

// Files that cannot be written early, midway and last in a batch large
// enough to be put in place in several sets while others are still being
// rendered: each is listed once, in order, and every other file is written.
TEST_F(BatchCli, FailedFilesAcrossManySetsAreListedAndTheRestWritten) {
  constexpr int kCount = 400;
  const std::vector<int> blocked{1, 130, 260, kCount};
  const auto name = [](int k) { return "random-4-" + std::to_string(k) + ".wav"; };
  for (const int k : blocked) std::filesystem::create_directories(dir_ / "many" / name(k));
  const RunResult run =
      RunRender(WithTemplate({"--random", "--count", std::to_string(kCount), "--seed", "4", "-o", Path("many")}));
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = Lines(run.err);
  // The drawn settings, any warnings, then the failures.
  ASSERT_GE(lines.size(), kCount + 1 + blocked.size()) << run.err;
  const std::vector<std::string> report(lines.end() - static_cast<long>(blocked.size() + 1), lines.end());
  EXPECT_EQ(report[0], "kivora-render: 4 of 400 files failed:");
  for (std::size_t k = 0; k < blocked.size(); ++k) {
    EXPECT_EQ(report[k + 1], "  '" + Path("many/" + name(blocked[k])) + "': Is a directory");
  }
  for (int k = 1; k <= kCount; ++k) {
    const std::filesystem::path file = dir_ / "many" / name(k);
    const bool isBlocked = std::find(blocked.begin(), blocked.end(), k) != blocked.end();
    EXPECT_EQ(std::filesystem::is_regular_file(file), !isBlocked) << file;
  }
  EXPECT_EQ(Files("many").size(), static_cast<std::size_t>(kCount));
  // A file of the last set written whole: its recipe line alone gives it.
  const std::string& line = lines[kCount - 2];
  ASSERT_EQ(line.rfind("random-4-399.wav: ", 0), 0u) << line;
  const RunResult single = RunRender(WithTemplate(Joined(Words(line.substr(line.find(": ") + 2)), {"-o", "-"})));
  ASSERT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(ReadBytes(dir_ / "many" / "random-4-399.wav"), AsBytes(single.out));
}

// A folder name that is a file already is a bad command line.
TEST_F(BatchCli, FolderThatIsAFileIsRefused) {
  // One known byte is enough to show below that the refused run left the file alone.
  WriteBytes(dir_ / "taken", Bytes{1});
  const RunResult run = RunRender(WithTemplate({"--random", "--count", "2", "-o", Path("taken")}));
  // Exit code 2 marks a command line that is refused, while 1 marks a run that failed.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(Path("taken")), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(dir_ / "taken"), Bytes{1});
}

TEST_F(BatchCli, FolderThatIsADanglingLinkIsNamedSo) {
  // The target is relative, so it resolves inside the scratch folder. The last check uses that
  // path to show that no folder was made through the link.
  std::filesystem::create_symlink("nowhere", dir_ / "gone");
  const RunResult run = RunRender(WithTemplate({"--all-templates", "-o", Path("gone")}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kivora-render: cannot make the folder '" + Path("gone") + "': it is a dangling symbolic link\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

// Containers chosen by the extension of -o, read back by libsndfile.
TEST_F(BatchCli, ExtensionChoosesTheContainer) {
  struct Row {
    const char* file;
    int format;
    int rate;
    int channels;
  };
  // The same 8-bit sound is signed in FLAC and unsigned in WAV, so the expected subtypes differ.
  // Vorbis stores no fixed sample width.
  for (const Row& row : {Row{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 11025, 1},
                         Row{"b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 11025, 1},
                         Row{"c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1}}) {
    const RunResult run = RunRender(WithTemplate({"--template", "木琴", "-o", Path(row.file)}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // libsndfile wants the format field zero when it opens a file to read, and then fills the
    // structure from the header.
    SF_INFO info{};
    SNDFILE* file = sf_open(Path(row.file).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << row.file;
    sf_close(file);
    EXPECT_EQ(info.format, row.format) << row.file;
    EXPECT_EQ(info.samplerate, row.rate) << row.file;
    EXPECT_EQ(info.channels, row.channels) << row.file;
    // 11025 frames at 11025 Hz are one second, and the Ogg file must give that exact length as
    // well.
    EXPECT_EQ(info.frames, 11025) << row.file;
  }
  // Opus does not take 11025 Hz, so without a chosen format the run is refused, and the message
  // has to point to the option that helps.
  const RunResult opus = RunRender(WithTemplate({"-o", Path("d.opus")}));
  EXPECT_EQ(opus.exitCode, 2);
  EXPECT_NE(opus.err.find("--format"), std::string::npos) << opus.err;
  EXPECT_FALSE(std::filesystem::exists(Path("d.opus")));
}

TEST_F(BatchCli, NewOptionFormsGiveTheOldBytes) {
  const RunResult old = RunRender(WithTemplate({"--pitch", "140", "--template", "木琴", "-o", "-"}));
  ASSERT_EQ(old.exitCode, 0) << old.err;
  // The first form uses values joined by =, a shortened option name and a value attached to -o.
  // The second uses the button name in lower case, the long --output and a closing "--".
  for (const auto& args : {std::vector<std::string>{"--pitch=140", "--temp=木琴", "-o-"},
                           std::vector<std::string>{"--pitch", "140", "--template", "command2", "--output", "-", "--"}}) {
    const RunResult run = RunRender(WithTemplate(args));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, old.out) << args[0];
  }
}

// Writing to standard output or a device that fails: exit 1 and the
// system's reason, whatever was being written.
struct WriteFailureCase {
  const char* name;
  std::vector<std::string> args;
  Stdout stdoutTo;
  // Matched as a part of the message, so a case may give just the end or the beginning of the
  // system's text.
  const char* reason;
  friend void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFailure : public BatchCli, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailure, ExitsOneWithTheReason) {
  // --list, --help and --version stand alone.
  const std::vector<std::string>& args = GetParam().args;
  // A single argument other than --describe runs without the template: --list goes alone, while -o
  // with its value makes two arguments and gets it.
  const bool standalone = args.size() == 1 && args[0] != "--describe";
  const RunResult run = RunRender(standalone ? args : WithTemplate(args), GetParam().stdoutTo);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
  // A program that put a finished file in place of its target could replace the device by a
  // regular file. This check would show that.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Linux fails each write to this device with "No space left on device", which gives a full disk
// without filling one.
const Stdout kFull{Stdout::Kind::Path, "/dev/full"};
// Writing to a descriptor that is not open fails with "Bad file descriptor", the reason the closed
// cases expect.
const Stdout kClosed{Stdout::Kind::Closed, ""};

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailure,
    ::testing::Values(
        WriteFailureCase{"DeviceFull", {"-o", "/dev/full"}, {}, "cannot write '/dev/full': No space left on device"},
        WriteFailureCase{"StandardOutputFull", {"-o", "-"}, kFull, "cannot write standard output: No space left on device"},
        WriteFailureCase{"RawToStandardOutputFull", {"--raw", "-o", "-"}, kFull, "standard output: No space left"},
        WriteFailureCase{"StandardOutputClosed", {"-o", "-"}, kClosed, "cannot write standard output: Bad file descriptor"},
        WriteFailureCase{"ListToAFullDevice", {"--list"}, kFull, "cannot write standard output: No space left on device"},
        WriteFailureCase{"VersionWithStandardOutputClosed", {"--version"}, kClosed,
                         "cannot write standard output: Bad file descriptor"},
        WriteFailureCase{"HelpToAFullDevice", {"--help"}, kFull, "cannot write standard output: No space left"},
        WriteFailureCase{"DescribeToAFullDevice", {"--describe"}, kFull, "cannot write standard output: No space left"}),
    sound::fixtures::CaseName());

// A closed standard output matters only to what is written there.
TEST_F(BatchCli, ClosedStandardOutputDoesNotHinderAFile) {
  const RunResult run = RunRender(WithTemplate({"-o", Path("out.wav")}), kClosed);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The reference comes from a second run whose standard output is open.
  const RunResult expected = RunRender(WithTemplate({"-o", "-"}));
  EXPECT_EQ(ReadBytes(Path("out.wav")), AsBytes(expected.out));
}

// On a terminal, standard error shows how many files are done.
TEST_F(BatchCli, ProgressLineOnATerminal) {
  // A pseudo-terminal stands in for a real one. O_NOCTTY keeps it from becoming the test's
  // controlling terminal. Access must be granted and the pair unlocked before the other end can be
  // opened.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  // The terminal end is handed over as the program's standard error. Nothing reads the master
  // until the run is over, so the progress text has to fit in the terminal's buffer.
  const RunResult run = RunRender(WithTemplate({"--all-templates", "-o", Path("all")}), {}, terminal);
  ::close(terminal);
  EXPECT_EQ(run.exitCode, 0);
  std::string shown;
  char buffer[4096];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The master no longer blocks, so the loop stops once nothing is left, whether read reports an
  // end or an error.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(got));
  ::close(master);
  // The first and the last count are searched for within the text, so whatever the program prints
  // to redraw the line does not matter.
  EXPECT_NE(shown.find("kivora-render: 1/19 files"), std::string::npos) << shown;
  EXPECT_NE(shown.find("kivora-render: 19/19 files"), std::string::npos) << shown;
}

}  // namespace
}  // namespace kivora::cli
