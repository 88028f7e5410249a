/*
 * Pins the WAV image that EncodeWaveFile builds in memory and WriteWaveFile puts on disk. The
 * encoding tests look at the bytes directly, the round trip reads a saved file back through
 * WaveTemplateReader, and the last test saves over a longer file. The header takes 44 bytes, and
 * odd data gets one zero pad byte, which the RIFF size counts and the data size does not.
 */
#include "sound/wav_writer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "sound/template_file.h"
#include "wave_fixtures.h"

namespace kivora::sound {
namespace {

using fixtures::Bytes;
using fixtures::k16BitStereo44100;
using fixtures::k8BitMono22050;
using fixtures::ReadBytes;
using fixtures::ScratchDir;
using fixtures::WriteBytes;

// Counts up from 1 and wraps from 255 to 0, so data shifted by a byte no longer compares equal.
Bytes Ramp(std::size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

TEST(EncodeWaveFile, FormatChunkOf16ThenDataWithPadByte) {
  const WaveFormat format{1, 2, 8000, 32000, 4, 16, 0, 0};
  // The file has 44 + 3 + 1 = 48 bytes, so the RIFF size is 40, while the data size stays 3. The
  // byte rate 32000 is 0x7D00, stored low byte first.
  const Bytes expected = {
      'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
      1,   0,   2,   0,   0x40, 0x1F, 0, 0,   0x00, 0x7D, 0,   0,   4,   0,   16,  0,
      'd', 'a', 't', 'a', 3,   0,   0,   0,   1,    2,    3,   0,
  };
  EXPECT_EQ(EncodeWaveFile(format, Bytes{1, 2, 3}), expected);
}

TEST(EncodeWaveFile, EvenDataHasNoPad) {
  const Bytes image = EncodeWaveFile(kDefaultWaveFormat, Bytes(4, 128));
  // An ASSERT, because the lines below index into the image.
  ASSERT_EQ(image.size(), 48u);
  EXPECT_EQ(image[4], 40);  // RIFF size = file size - 8
  EXPECT_EQ(image[40], 4);  // data size
}

struct RoundTripCase {
  const char* name;
  WaveFormat format;
  // Data bytes, not frames: 10001 is no whole number of 4-byte frames and must still be written as
  // given.
  std::size_t length;
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class WriteWaveFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A saved file serves as wav.wav: the reader finds the same format, D = the
// data length and the samples right after the 44-byte header.
TEST_P(WriteWaveFileRoundTrip, ReadsBackAsTemplate) {
  const RoundTripCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  const Bytes data = Ramp(c.length);
  WriteWaveFile(path, c.format, data);

  WaveTemplateReader reader(path);
  // This call must come first, since it opens the file and sets the data length and handle
  // position checked next.
  EXPECT_EQ(reader.ReadWaveFormat(), c.format);
  EXPECT_EQ(reader.DataLength(), static_cast<std::int32_t>(c.length));
  EXPECT_EQ(reader.HandleOffset(), 44);

  const Bytes file = ReadBytes(path);
  const std::size_t pad = c.length % 2;
  ASSERT_EQ(file.size(), 44 + c.length + pad);
  // The top byte is widened to unsigned before the shift; as a promoted int, a value of 128 or
  // more would reach the sign bit.
  const std::uint32_t riffSize = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
  EXPECT_EQ(riffSize, file.size() - 8);
  EXPECT_EQ(Bytes(file.begin() + 44, file.begin() + 44 + static_cast<std::ptrdiff_t>(c.length)), data);
  if (pad != 0) {
    EXPECT_EQ(file.back(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteWaveFileRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", kDefaultWaveFormat, 0},
                                           RoundTripCase{"OddOneSecond", kDefaultWaveFormat, 11025},
                                           RoundTripCase{"EvenOneSecond", k8BitMono22050, 22050},
                                           RoundTripCase{"SixteenBitStereo", k16BitStereo44100, 44100},
                                           RoundTripCase{"SixteenBitStereoOdd", k16BitStereo44100, 10001}),
                         fixtures::CaseName());

TEST(WriteWaveFile, ReplacesALongerFileWhole) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  // The new image has only 44 + 10 = 54 bytes, so any remainder of the old 5000 would show in the
  // comparison. The directory listing then shows that no second file is left beside it.
  WriteBytes(path, Bytes(5000, 0xAA));
  WriteWaveFile(path, kDefaultWaveFormat, Bytes(10, 128));
  EXPECT_EQ(ReadBytes(path), EncodeWaveFile(kDefaultWaveFormat, Bytes(10, 128)));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

}  // namespace
}  // namespace kivora::sound
