// Runs the real kivora-render as a child process and checks its exit code,
// its messages and the bytes it writes against the library's own render.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "run_render.h"
#include "sound/wav_writer.h"
#include "sound/template_file.h"
#include "render/noise.h"
#include "render/render.h"

extern char** environ;

namespace kivora::cli {
namespace {

using sound::WaveFormat;
using sound::fixtures::Bytes;
using sound::fixtures::k16BitStereo44100;
using sound::fixtures::ReadBytes;
using sound::fixtures::ScratchDir;
using sound::fixtures::TemplateFile;
using sound::fixtures::WriteBytes;


// What saving writes, built from the library: B bytes of the template's
// silence, the first min(B, D) of them the render.
Bytes ExpectedWave(const WaveFormat& format, std::int32_t d, const render::SoundParameters& params) {
  // B is the sample rate taken as a number of bytes, whatever the size of a sample frame. At 44100
  // Hz in 16-bit stereo, 44100 bytes are only a quarter of a second.
  const std::int32_t b = static_cast<std::int32_t>(format.samplesPerSec);
  // The second argument is one less than the number of samples wanted: B = 22050 and D = 10000
  // pass 9999 for 10000 samples. Taking the smaller of the two also keeps the copy below inside
  // the B bytes of data.
  const render::SampleBuffer samples = render::RenderSamples(params, std::min(b, d) - 1);
  Bytes data(static_cast<std::size_t>(b), sound::SilenceByte(format));
  std::copy(samples.begin(), samples.end(), data.begin());
  return sound::EncodeWaveFile(format, data);
}

// Has no SetUp that writes a template: tests call TemplateWith when they need one. The usage tests
// depend on this, as they expect the scratch folder to stay completely empty.
class RenderCli : public ::testing::Test {
 protected:
  // Writes a template with the given format and data length D and returns its path for
  // --wav-template. A second call with the same name replaces the first file.
  std::string TemplateWith(const WaveFormat& format, std::int32_t d, const char* name = "wav.wav") {
    const auto path = dir_ / name;
    WriteBytes(path, TemplateFile(format, d, 16));
    return path.string();
  }
  std::string Out(const char* name = "out.wav") const { return (dir_ / name).string(); }

  ScratchDir dir_;
};

constexpr WaveFormat k8BitMono11025 = sound::kDefaultWaveFormat;
// Positions in the sound to check: the first two samples, one early, one near the middle and the
// last, 11024 of 11025.
constexpr std::array<std::size_t, 5> kWorkedIndices{0, 1, 100, 5512, 11024};

// Checks against fixed numbers rather than the library's render, so a mistake shared by program
// and library would still show.
TEST_F(RenderCli, WorkedSquareBytes) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  struct Row {
    std::vector<std::string> envelope;
    std::array<int, 5> bytes;
  };
  // The fade-out is given once by caption and once by list number, with the same result. It leaves
  // the first three positions alone, lowers 255 to 234 near the middle and ends at 128, the silent
  // value of 8-bit sound.
  for (const Row& row : {Row{{}, {213, 228, 98, 255, 200}}, Row{{"--envelope", "フェードアウト"}, {213, 228, 98, 234, 128}},
                         Row{{"--envelope", "1"}, {213, 228, 98, 234, 128}}}) {
    std::vector<std::string> args{"--waveform", "Square", "--wav-template", wav, "-o", Out()};
    args.insert(args.end(), row.envelope.begin(), row.envelope.end());
    const RunResult run = RunRender(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const Bytes file = ReadBytes(Out());
    // ASSERT, because the loop below indexes into the file. The size is 44 + 11025 + 1 = 11070
    // bytes.
    ASSERT_EQ(file.size(), 44u + 11025 + 1);  // odd data length: one pad byte
    for (std::size_t k = 0; k < kWorkedIndices.size(); ++k) {
      // The samples start after the 44-byte header, so the last one checked is byte 44 + 11024 =
      // 11068, just before the pad byte.
      EXPECT_EQ(file[44 + kWorkedIndices[k]], row.bytes[k]) << "i = " << kWorkedIndices[k];
    }
  }
}

// The only test here that renders without --wav-template. The result must equal a render in the
// default format with D = 11025 and default settings.
TEST_F(RenderCli, DefaultTemplateLiesBesideTheProgram) {
  const RunResult run = RunRender({"-o", Out()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(Out()), ExpectedWave(k8BitMono11025, 11025, {}));
}

// One template and one sound, described twice: settings go to the program, params to the library.
// The two must mean the same sound, or the comparison fails for no fault of the program. PrintTo
// makes a failure show the case's name instead of its raw bytes.
struct LayoutCase {
  const char* name;
  WaveFormat format;
  std::int32_t d;
  std::vector<std::string> settings;
  render::SoundParameters params;
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

// A sine with fade-out and everything else at its default. It matches "--waveform 2 --envelope 1",
// the same by name, and the template ピアノ, which the cases use in turn.
render::SoundParameters Sine() {
  render::SoundParameters p;
  p.waveform = render::ListIndex(render::Waveform::Sine);
  p.envelope = render::ListIndex(render::Envelope::FadeOut);
  return p;
}

// A separate class, so that only the tests written with TEST_P run once per case while the TEST_F
// tests of RenderCli run once.
class RenderCliLayout : public RenderCli, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RenderCliLayout, WritesBBytesTheFirstMinBDRendered) {
  const LayoutCase& c = GetParam();
  std::vector<std::string> args{"--wav-template", TemplateWith(c.format, c.d), "-o", Out()};
  args.insert(args.end(), c.settings.begin(), c.settings.end());
  const RunResult run = RunRender(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes file = ReadBytes(Out());
  EXPECT_EQ(file, ExpectedWave(c.format, c.d, c.params));

  // The file serves as a template itself, with D = B.
  sound::WaveTemplateReader reader(Out());
  EXPECT_EQ(reader.ReadWaveFormat(), c.format);
  // The data length written is B, not the D of the template that was read.
  EXPECT_EQ(reader.DataLength(), static_cast<std::int32_t>(c.format.samplesPerSec));
  // Checks the silent tail apart from ExpectedWave, with the byte values written out. For B =
  // 22050 and D = 10000 it covers data bytes 10000 to 22049. When D is not below B the range is
  // empty and the check passes by itself.
  const std::size_t rendered = std::min<std::size_t>(c.format.samplesPerSec, static_cast<std::size_t>(c.d));
  const std::uint8_t silence = c.format.bitsPerSample == 8 ? 128 : 0;
  EXPECT_TRUE(std::all_of(file.begin() + 44 + static_cast<std::ptrdiff_t>(rendered),
                          file.begin() + 44 + c.format.samplesPerSec, [&](std::uint8_t v) { return v == silence; }));
}

// The lengths sit on the edges: D above, below and exactly one under B; a D of 10001 that is no
// multiple of the 4-byte frame; an odd B that needs a pad byte; and D = 2, the shortest accepted,
// since a length of 1 is refused as too short.
INSTANTIATE_TEST_SUITE_P(
    Templates, RenderCliLayout,
    ::testing::Values(
        LayoutCase{"EightBitMonoDAboveB", {1, 1, 22050, 22050, 1, 8, 0, 0}, 30000, {}, {}},
        LayoutCase{"SixteenBitStereoQuarterSecond", k16BitStereo44100, 44100, {"--waveform", "2", "--envelope", "1"},
                   Sine()},
        LayoutCase{"DBelowB", {1, 1, 22050, 22050, 1, 8, 0, 0}, 10000, {"--waveform", "Sine", "--envelope", "1"},
                   Sine()},
        LayoutCase{"DOneBelowB", {1, 1, 22050, 22050, 1, 8, 0, 0}, 22049, {}, {}},
        LayoutCase{"OddDSixteenBitStereo", {1, 2, 22050, 88200, 4, 16, 0, 0}, 10001, {"--template", "ピアノ"}, Sine()},
        LayoutCase{"OddBEightBitStereo", {1, 2, 11025, 22050, 2, 8, 0, 0}, 5001, {}, {}},
        LayoutCase{"ShortestSound", {1, 1, 8000, 8000, 1, 8, 0, 0}, 2, {}, {}}),
    sound::fixtures::CaseName());

TEST_F(RenderCli, StandardOutputHoldsTheSameFile) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  // The file written here is the reference for the run to standard output below.
  ASSERT_EQ(RunRender({"--template", "木琴", "--wav-template", wav, "-o", Out()}).exitCode, 0);
  const RunResult run = RunRender({"--template", "木琴", "--wav-template", wav, "-o", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Equality of all bytes also shows that no message got mixed into the sound on standard output.
  EXPECT_EQ(AsBytes(run.out), ReadBytes(Out()));
}

TEST_F(RenderCli, RawWritesOnlyTheRenderedSamples) {
  // D = 30001 is below B = 44100, so it sets the length: the raw output is 30001 samples with no
  // header, no silence up to B and no pad byte, although that count is odd.
  const std::string wav = TemplateWith(k16BitStereo44100, 30001);
  render::SoundParameters params;
  params.waveform = render::ListIndex(render::Waveform::TriangleWave);
  params.pitch = 150;
  const render::SampleBuffer expected = render::RenderSamples(params, 30000);
  // Must describe the same sound as params above, waveform and pitch alike.
  const std::vector<std::string> settings{"--waveform", "TRIANGLE WAVE", "--pitch", "150", "--wav-template", wav, "--raw"};

  std::vector<std::string> toFile = settings;
  toFile.insert(toFile.end(), {"-o", Out("out.u8")});
  ASSERT_EQ(RunRender(toFile).exitCode, 0);
  EXPECT_EQ(ReadBytes(Out("out.u8")), expected);

  std::vector<std::string> toStdout = settings;
  toStdout.insert(toStdout.end(), {"-o", "-"});
  const RunResult run = RunRender(toStdout);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(AsBytes(run.out), expected);
}

TEST_F(RenderCli, TemplateThenOverridesWhateverTheOrder) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  render::SoundParameters params;  // 木琴 is Saw with a fade-out; the waveform goes back to Square
  params.envelope = render::ListIndex(render::Envelope::FadeOut);
  const render::SampleBuffer expected = render::RenderSamples(params, 11024);
  // The template supplies the base and single settings override it, even when they come first on
  // the command line. "Command2" is another name for 木琴, so both orders must give the same
  // samples.
  for (const auto& order : {std::vector<std::string>{"--template", "木琴", "--waveform", "0"},
                            std::vector<std::string>{"--waveform", "0", "--template", "Command2"}}) {
    std::vector<std::string> args = order;
    args.insert(args.end(), {"--wav-template", wav, "--raw", "-o", "-"});
    const RunResult run = RunRender(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(AsBytes(run.out), expected) << order[0];
  }
}

TEST_F(RenderCli, SeedMakesNoiseReproducible) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  // Each call starts a new process, so equal results can only come from the seed.
  const auto noise = [&](const char* seed) {
    const RunResult run = RunRender({"--waveform", "Noise", "--seed", seed, "--wav-template", wav, "--raw", "-o", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return AsBytes(run.out);
  };
  render::SoundParameters params;
  params.waveform = render::ListIndex(render::Waveform::Noise);
  // The expected noise comes from a generator fresh from seed 42, used for this one render;
  // drawing from it beforehand could shift the sequence.
  render::NoiseGenerator seeded(42);
  const render::SampleBuffer expected = render::RenderSamples(params, 11024, seeded);

  EXPECT_EQ(noise("42"), expected);
  EXPECT_EQ(noise("42"), expected);
  EXPECT_NE(noise("43"), expected);
}

// One case of each class of bad command line: exit 2, one line on stderr,
// nothing on stdout, nothing written.
struct UsageCase {
  const char* name;
  // The word "OUT" stands for the output path, which is not known until the test has its scratch
  // folder.
  std::vector<std::string> args;
  // Text the message on standard error must contain, such as the offending option or its allowed
  // range.
  const char* names;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class RenderCliUsage : public RenderCli, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(RenderCliUsage, ExitsTwoWithOneLine) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    // Filled in on a copy, as the parameter itself is const.
    if (arg == "OUT") arg = Out();
  }
  const RunResult run = RunRender(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  // Exactly one newline, and below it must be the last character: together they mean one complete
  // line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
  EXPECT_NE(run.err.find(GetParam().names), std::string::npos) << run.err;
  // The test itself writes nothing, not even a template, so any entry would come from the program.
  EXPECT_TRUE(dir_.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RenderCliUsage,
    ::testing::Values(UsageCase{"UnknownOption", {"--loudest", "-o", "OUT"}, "'--loudest'"},
                      UsageCase{"MissingOutput", {"--waveform", "1"}, "-o"},
                      UsageCase{"MissingValue", {"-o", "OUT", "--vcf-level"}, "--vcf-level needs a value, allowed 1..500"},
                      UsageCase{"ValueOutOfRange", {"--pitch", "211", "-o", "OUT"}, "--pitch: '211' is out of range, allowed 70..210"},
                      UsageCase{"UnknownListText", {"--envelope", "fade", "-o", "OUT"}, "--envelope"},
                      UsageCase{"UnknownTemplate", {"--template", "x", "-o", "OUT"}, "--template"}),
    sound::fixtures::CaseName());

// Template, render and write failures: exit 1 with the reason, and the file
// already at the output path is left as it was, with no temporary beside it.
struct FailureCase {
  const char* name;
  Bytes templateBytes;  // empty: no template file at all
  // Only a part of the message, to be found in the single line on standard error.
  const char* reason;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from a well-formed template and spoils one thing per case. The truncated file stops at
// byte 40, inside the 44-byte header. The rate 0x80000000 is 2147483648, one more than a signed
// 32-bit integer can hold.
std::vector<FailureCase> FailureCases() {
  Bytes lowerCase = TemplateFile(k8BitMono11025, 11025);
  std::copy_n("riff", 4, lowerCase.begin());
  const Bytes full = TemplateFile(k8BitMono11025, 11025);
  return {
      {"MissingTemplate", {}, "No such file or directory"},
      {"RejectedTemplate", lowerCase, "does not begin with \"RIFF\""},
      {"TruncatedTemplate", Bytes(full.begin(), full.begin() + 40), "ends at byte 40"},
      {"UnsupportedFormat", TemplateFile({1, 2, 44100, 264600, 6, 24, 0, 0}, 44100), "bits per sample is 24"},
      {"TwoGigabyteBuffer", TemplateFile({1, 1, 0x80000000u, 0x80000000u, 1, 8, 0, 0}, INT32_MAX),
       "sample rate is 2147483648"},
      {"OneSampleTemplate", TemplateFile(k8BitMono11025, 1), "too short"},
      {"NegativeDataLength", TemplateFile(k8BitMono11025, -5), "too short"},
  };
}

class RenderCliFailure : public RenderCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RenderCliFailure, ExitsOneWithReasonAndWritesNothing) {
  const FailureCase& c = GetParam();
  const auto wav = dir_ / "wav.wav";
  // Empty bytes mean that no file is created, so the program meets a path that does not exist.
  if (!c.templateBytes.empty()) WriteBytes(wav, c.templateBytes);
  // Puts a known file at the output path, so that an overwrite, a truncation or a deletion would
  // show.
  WriteBytes(Out(), Bytes{'o', 'l', 'd'});
  // Taken after both files are in place. Comparing the names again after each run reveals a
  // temporary file left behind.
  const auto before = dir_.Entries();
  // The same outcome with --raw, which writes its output without the wave header. The folder needs
  // no reset between the two runs, since neither may change it.
  for (const bool raw : {false, true}) {
    std::vector<std::string> args{"--wav-template", wav.string(), "-o", Out()};
    if (raw) args.push_back("--raw");
    const RunResult run = RunRender(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(Out()), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(dir_.Entries(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, RenderCliFailure, ::testing::ValuesIn(FailureCases()),
                         sound::fixtures::CaseName());

TEST_F(RenderCli, NonRegularTemplatesAreRefusedAtOnce) {
  std::filesystem::create_directory(dir_ / "folder.wav");
  // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody does
  // here. The program has to refuse it without such a wait, or the test would hang.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.wav").c_str(), 0600), 0);
  for (const char* name : {"folder.wav", "fifo.wav"}) {
    const RunResult run = RunRender({"--wav-template", (dir_ / name).string(), "-o", Out()});
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
}

TEST_F(RenderCli, FailedWriteExitsOneWithTheReason) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  // A regular file where the output path needs a folder, so creating "file/out.wav" must fail with
  // "Not a directory".
  WriteBytes(dir_ / "file", Bytes{1});
  for (const bool raw : {false, true}) {
    std::vector<std::string> args{"--wav-template", wav, "-o", (dir_ / "file" / "out.wav").string()};
    if (raw) args.push_back("--raw");
    const RunResult run = RunRender(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Not a directory"), std::string::npos) << run.err;
    // The message has to name the path the user gave, not only the reason.
    EXPECT_NE(run.err.find((dir_ / "file" / "out.wav").string()), std::string::npos) << run.err;
  }
  // Only the test's own two files remain after both runs, so the failed writes left nothing
  // behind.
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"file", "wav.wav"}));
}

// A FIFO (or a device such as /dev/null) at the output path takes the bytes
// as a stream; it is never replaced by a file. The reader end is open first
// and the sound fits the pipe's buffer, so the program never waits.
TEST_F(RenderCli, OutputToAFifoStreamsIntoIt) {
  const std::string wav = TemplateWith(k8BitMono11025, 11025);
  const auto fifo = dir_ / "player";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets this open succeed although no writer exists yet; a plain open would wait for
  // one, and the program is started only afterwards.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const RunResult run = RunRender({"--wav-template", wav, "-o", fifo.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Larger than the 11070 bytes of the file. The program has ended by now, so everything it wrote
  // is waiting in the pipe and one read can take it all.
  Bytes received(20000);
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed read returns -1; it is taken as 0, so the comparison below fails on empty bytes
  // instead of resizing to a huge value.
  received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  EXPECT_EQ(received, ExpectedWave(k8BitMono11025, 11025, {}));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(RenderCli, VersionHelpAndList) {
  const RunResult version = RunRender({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The exact text, so this line has to change together with the version the program prints.
  EXPECT_EQ(version.out, "kivora-render 1.0.2\n");

  const RunResult help = RunRender({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--waveform K", "--envelope E", "--pitch-mode M", "--wave-variation", "--big-change",
                             "--bpo", "--vcf", "--resonance", "--pitch P", "--vcf-level C", "--template NAME",
                             "--seed S", "--wav-template PATH", "--raw", "-o FILE|-", "--list", "--version"}) {
    // EXPECT keeps the loop going, so one run reports every option the help text lacks.
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  const RunResult list = RunRender({"--list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("TRIANGLE WAVE"), std::string::npos);
  // The list shows captions as the catalog spells them, here in half-width letters, beside
  // waveform names such as the one above.
  EXPECT_NE(list.out.find("ｻｳﾝﾄﾞﾄﾗｯｸ"), std::string::npos);
  EXPECT_EQ(list.err, "");
}

}  // namespace
}  // namespace kivora::cli
