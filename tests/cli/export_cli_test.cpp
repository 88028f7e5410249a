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

#include "../audio/wave_fixtures.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using audio::fixtures::Bytes;
using audio::fixtures::ReadBytes;
using audio::fixtures::ScratchDir;

struct Decoded {
  SF_INFO info{};
  std::vector<short> samples;
};

Decoded Decode(const std::string& path) {
  Decoded decoded;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &decoded.info);
  if (file == nullptr) return decoded;
  decoded.samples.resize(static_cast<std::size_t>(decoded.info.frames * decoded.info.channels));
  decoded.samples.resize(static_cast<std::size_t>(
      sf_read_short(file, decoded.samples.data(), static_cast<sf_count_t>(decoded.samples.size()))));
  sf_close(file);
  return decoded;
}

struct ContainerCase {
  const char* name;
  const char* file;
  int major;
  bool lossless;
  bool sameBytesEveryRun;
  friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
};

class ExportContainerCli : public ::testing::TestWithParam<ContainerCase> {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  ScratchDir dir_;
};

TEST_P(ExportContainerCli, ReadsBackAsTheSound) {
  const ContainerCase& c = GetParam();
  const std::vector<std::string> sound{"--template", "ゴム", "--format", "48000,16,2"};
  std::vector<std::string> args = sound;
  args.insert(args.end(), {"-o", Path(c.file)});
  const RunResult run = RunRender(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Decoded got = Decode(Path(c.file));
  EXPECT_EQ(got.info.format & SF_FORMAT_TYPEMASK, c.major);
  EXPECT_EQ(got.info.samplerate, 48000);
  EXPECT_EQ(got.info.channels, 2);
  if (c.lossless) {
    std::vector<std::string> wav = sound;
    wav.insert(wav.end(), {"-o", Path("reference.wav")});
    ASSERT_EQ(RunRender(wav).exitCode, 0);
    EXPECT_EQ(got.samples, Decode(Path("reference.wav")).samples);
  } else {
    EXPECT_GE(got.info.frames, 48000 * 9 / 10);
  }
  const Bytes first = ReadBytes(Path(c.file));
  ASSERT_EQ(RunRender(args).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path(c.file)) == first, c.sameBytesEveryRun);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ExportContainerCli,
    ::testing::Values(ContainerCase{"Wav", "a.wav", SF_FORMAT_WAV, true, true},
                      ContainerCase{"Flac", "a.flac", SF_FORMAT_FLAC, true, true},
                      ContainerCase{"Aiff", "a.aiff", SF_FORMAT_AIFF, true, true},
                      ContainerCase{"Au", "a.au", SF_FORMAT_AU, true, true},
                      ContainerCase{"Caf", "a.caf", SF_FORMAT_CAF, true, true},
                      ContainerCase{"W64", "a.w64", SF_FORMAT_W64, true, true},
                      ContainerCase{"Mp3", "a.mp3", SF_FORMAT_MPEG, false, true},
                      // Ogg's stream serial is random, and libsndfile offers no way to set it.
                      ContainerCase{"Vorbis", "a.oga", SF_FORMAT_OGG, false, false},
                      ContainerCase{"Opus", "a.opus", SF_FORMAT_OGG, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// libsndfile's PEAK chunk holds the time of writing.
TEST(ExportFloatCli, HasNoTimeStampSoRunsAgree) {
  const std::vector<std::string> args{"--template", "ゴム", "--format", "44100,32f,1", "-o", "-"};
  const RunResult first = RunRender(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out.find("PEAK"), std::string::npos);
  const RunResult second = RunRender(args);
  EXPECT_EQ(second.out, first.out);
}

}  // namespace
}  // namespace kivora::cli
