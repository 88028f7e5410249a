// The real kivora-render writing every container it knows: each file reads
// back through libsndfile as the sound, and the same command line gives the
// same bytes wherever the container allows it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using sound::fixtures::Bytes;
using sound::fixtures::ReadBytes;
using sound::fixtures::ScratchDir;

// A file that did not open leaves the zeroed info and no samples, so a caller's checks of format,
// rate and channels fail instead of reading rubbish.
struct Decoded {
  SF_INFO info{};
  std::vector<short> samples;
};

// Reads a whole file as 16-bit samples, interleaved by channel. The tests here render 16-bit
// sound, so for a lossless container this loses nothing.
Decoded Decode(const std::string& path) {
  Decoded decoded;
  // libsndfile wants the info's format field to be 0 when it opens a file for reading, which the
  // struct's empty initializer provides.
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &decoded.info);
  if (file == nullptr) return decoded;
  // The buffer is sized from the header, then shrunk to what was really read. A frame holds one
  // sample per channel, so 48000 stereo frames need 96000 items, and sf_read_short counts items,
  // not frames.
  decoded.samples.resize(static_cast<std::size_t>(decoded.info.frames * decoded.info.channels));
  decoded.samples.resize(static_cast<std::size_t>(
      sf_read_short(file, decoded.samples.data(), static_cast<sf_count_t>(decoded.samples.size()))));
  sf_close(file);
  return decoded;
}

// The extension in file is what picks the container, since the test passes no '--container'.
// lossless chooses between comparing samples and comparing length. sameBytesEveryRun is the
// expected outcome of a second run: a row with false would demand that the two files differ.
struct ContainerCase {
  const char* name;
  const char* file;
  int major;
  bool lossless;
  bool sameBytesEveryRun;
  friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
};

// GoogleTest builds a new fixture object for each test, so each container gets its own dir_ and
// leaves nothing for the next one.
class ExportContainerCli : public ::testing::TestWithParam<ContainerCase> {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  ScratchDir dir_;
};

// Renders the sound, reads it back, compares it with a reference or a minimum length, then renders
// again to the same path to compare bytes.
TEST_P(ExportContainerCli, ReadsBackAsTheSound) {
  const ContainerCase& c = GetParam();
  const std::vector<std::string> sound{"--template", "ゴム", "--format", "48000,16,2"};
  std::vector<std::string> args = sound;
  args.insert(args.end(), {"-o", Path(c.file)});
  const RunResult run = RunRender(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Decoded got = Decode(Path(c.file));
  // The mask drops the codec, bit depth and byte order and keeps the container. Vorbis and Opus
  // therefore both compare as SF_FORMAT_OGG, and this line does not tell them apart.
  EXPECT_EQ(got.info.format & SF_FORMAT_TYPEMASK, c.major);
  EXPECT_EQ(got.info.samplerate, 48000);
  EXPECT_EQ(got.info.channels, 2);
  // The reference is a WAV rendered with the same sound arguments, so any difference in samples
  // comes from the container and not from the recipe.
  if (c.lossless) {
    std::vector<std::string> wav = sound;
    wav.insert(wav.end(), {"-o", Path("reference.wav")});
    ASSERT_EQ(RunRender(wav).exitCode, 0);
    EXPECT_EQ(got.samples, Decode(Path("reference.wav")).samples);
  } else {
    // A lossy codec changes the samples and may change the length, so the check is for at least
    // 43200 frames, which is 0.9 seconds at 48000.
    EXPECT_GE(got.info.frames, 48000 * 9 / 10);
  }
  // This has to be read before the next run, which writes over the same path.
  const Bytes first = ReadBytes(Path(c.file));
  ASSERT_EQ(RunRender(args).exitCode, 0);
  // Comparing two bools keeps a failure short, where comparing the vectors would print their
  // contents.
  EXPECT_EQ(ReadBytes(Path(c.file)) == first, c.sameBytesEveryRun);
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportContainerCli,
                         ::testing::Values(ContainerCase{"Wav", "a.wav", SF_FORMAT_WAV, true, true},
                                           ContainerCase{"Flac", "a.flac", SF_FORMAT_FLAC, true, true},
                                           ContainerCase{"Aiff", "a.aiff", SF_FORMAT_AIFF, true, true},
                                           ContainerCase{"Au", "a.au", SF_FORMAT_AU, true, true},
                                           ContainerCase{"Caf", "a.caf", SF_FORMAT_CAF, true, true},
                                           ContainerCase{"W64", "a.w64", SF_FORMAT_W64, true, true},
                                           ContainerCase{"Mp3", "a.mp3", SF_FORMAT_MPEG, false, true},
                                           // The stream serial comes from the recipe, not the encoder's dice.
                                           ContainerCase{"Vorbis", "a.oga", SF_FORMAT_OGG, false, true},
                                           ContainerCase{"Opus", "a.opus", SF_FORMAT_OGG, false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// libsndfile's PEAK chunk holds the time of writing.
TEST(ExportFloatCli, HasNoTimeStampSoRunsAgree) {
  // '-o -' sends the file to standard output, so out holds the complete WAV, zero bytes included,
  // and can be searched for the chunk's name.
  const std::vector<std::string> args{"--template", "ゴム", "--format", "44100,32f,1", "-o", "-"};
  const RunResult first = RunRender(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out.find("PEAK"), std::string::npos);
  const RunResult second = RunRender(args);
  EXPECT_EQ(second.out, first.out);
}

// Counts samples strictly beyond 1 or -1, over all channels; exactly 1.0 is not counted. A file
// that cannot be opened gives 0, so a caller that expects clipping must check for a count above 0.
std::size_t PastFullScale(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_read_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return static_cast<std::size_t>(
      std::count_if(samples.begin(), samples.end(), [](float x) { return x > 1 || x < -1; }));
}

// The resampled rubber band rings past full scale: one warning with the
// count a reader of the float export finds, unless --quiet or --norm.
TEST(ExportLevelsCli, WarnsOfClippedSamplesWithTheirCount) {
  ScratchDir dir;
  const std::string floats = (dir / "f.wav").string();
  const std::string ints = (dir / "i.flac").string();
  // The float export keeps values past full scale, so the overs can be counted. Rate and channels
  // must equal those of the integer runs below, or the resampled values and their count would
  // differ.
  ASSERT_EQ(RunRender({"--template", "ゴム", "--format", "48000,32f,2", "--quiet", "-o", floats}).exitCode, 0);
  const std::size_t count = PastFullScale(floats);
  // Stops here if nothing clips, because the expectations below would then be waiting for a
  // warning that has no cause.
  ASSERT_GT(count, 0u);
  const std::string advice = " samples clipped; lower the level with --gain or use --norm\n";

  const RunResult loud = RunRender({"--template", "ゴム", "--format", "48000,16,2", "-o", ints});
  EXPECT_EQ(loud.exitCode, 0);
  // The whole of standard error is compared, so a second warning or a wrong count fails as well.
  EXPECT_EQ(loud.err, "kivora-render: warning: '" + ints + "': " + std::to_string(count) + advice);
  // Kept before the quiet run writes over the same file, to show that '--quiet' changes the
  // messages and not the sound.
  const Bytes written = ReadBytes(ints);

  const RunResult quiet = RunRender({"--template", "ゴム", "--format", "48000,16,2", "--quiet", "-o", ints});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ReadBytes(ints), written);

  // With '-o -' the warning names standard output, without quotes, in place of a path.
  const RunResult piped = RunRender({"--template", "ゴム", "--format", "48000,16,2", "-o", "-"});
  EXPECT_EQ(piped.err, "kivora-render: warning: standard output: " + std::to_string(count) + advice);

  const RunResult norm = RunRender({"--template", "ゴム", "--format", "48000,16,2", "--norm", "-o", ints});
  EXPECT_EQ(norm.exitCode, 0);
  EXPECT_EQ(norm.err, "");
  EXPECT_EQ(PastFullScale(ints), 0u);
}

// Without --format the file holds the window's own bytes: nothing to clip.
TEST(ExportLevelsCli, TheWindowsBytesNeverWarn) {
  const RunResult run = RunRender({"--template", "ゴム", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kivora::cli
