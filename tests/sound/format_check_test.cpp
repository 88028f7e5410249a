/*
 * Checks which wave formats CheckDeviceFormat lets through, what its FormatError says about the
 * others, and which byte SilenceByte gives for silence. One table feeds one parameterized test: a
 * row without message parts must pass with no throw, and a row with parts must throw an error
 * whose text holds each of them. The silence test stands apart and shares nothing with the table.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "sound/wave_format.h"
#include "wave_fixtures.h"

namespace kivora::sound {
namespace {

struct FormatCase {
  const char* name;
  WaveFormat format;
  // Empty when the format is accepted; otherwise the parts the message must hold.
  std::vector<std::string> messageParts;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

// The numbers run format tag, channels, sample rate, average byte rate, block align, bits per
// sample. Block align has to equal channels times bits over 8: 2 channels of 16 bits need 4, so
// the row that gives 2 is refused with "allowed 4". Both rate limits are inclusive: 100 and 200000
// pass, 99 and 200001 do not.
std::vector<FormatCase> FormatCases() {
  return {
      {"EightBitMono", {1, 1, 11025, 11025, 1, 8, 0, 0}, {}},
      {"EightBitStereo", {1, 2, 22050, 44100, 2, 8, 0, 0}, {}},
      {"SixteenBitMono", {1, 1, 8000, 16000, 2, 16, 0, 0}, {}},
      {"SixteenBitStereo", {1, 2, 44100, 176400, 4, 16, 0, 0}, {}},
      {"LowestRate", {1, 1, 100, 100, 1, 8, 0, 0}, {}},
      {"HighestRate", {1, 1, 200000, 200000, 1, 8, 0, 0}, {}},
      // The average byte rate plays no part in what the device accepts.
      {"AnyAverageByteRate", {1, 1, 11025, 0, 1, 8, 0, 0}, {}},
      {"AllZeroRecord", {}, {"format tag is 0", "1 (PCM)"}},
      {"FloatTag", {3, 1, 11025, 44100, 4, 32, 0, 0}, {"format tag is 3", "1 (PCM)"}},
      {"ExtensibleTag", {0xFFFE, 2, 44100, 176400, 4, 16, 0, 0}, {"format tag is 65534", "1 (PCM)"}},
      {"NoChannels", {1, 0, 11025, 0, 0, 8, 0, 0}, {"channels is 0", "1 or 2"}},
      {"SixChannels", {1, 6, 11025, 66150, 6, 8, 0, 0}, {"channels is 6", "1 or 2"}},
      {"TwentyFourBits", {1, 2, 44100, 264600, 6, 24, 0, 0}, {"bits per sample is 24", "8 or 16"}},
      {"FourBits", {1, 1, 11025, 5513, 1, 4, 0, 0}, {"bits per sample is 4", "8 or 16"}},
      {"BlockAlignTooSmall", {1, 2, 44100, 176400, 2, 16, 0, 0}, {"block align is 2", "allowed 4"}},
      {"BlockAlignTooLarge", {1, 1, 11025, 11025, 4, 8, 0, 0}, {"block align is 4", "allowed 1"}},
      {"RateBelowRange", {1, 1, 99, 99, 1, 8, 0, 0}, {"sample rate is 99", "100..200000"}},
      {"RateAboveRange", {1, 1, 200001, 200001, 1, 8, 0, 0}, {"sample rate is 200001", "100..200000"}},
      // A buffer of two gigabytes is refused before anything is allocated.
      {"TwoGigabyteBuffer", {1, 1, 0x80000000u, 0x80000000u, 1, 8, 0, 0}, {"sample rate is 2147483648"}},
  };
}

class CheckDeviceFormatCase : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckDeviceFormatCase, AcceptsOrNamesFieldValueAndAllowed) {
  const FormatCase& c = GetParam();
  if (c.messageParts.empty()) {
    EXPECT_NO_THROW(CheckDeviceFormat(c.format));
    return;
  }
  try {
    CheckDeviceFormat(c.format);
    // FAIL leaves the test body, so a format accepted by mistake fails here and cannot pass with
    // no message examined.
    FAIL() << "accepted";
  } catch (const FormatError& error) {
    // The parts are searched for one by one, which leaves their order and the words between them
    // open.
    for (const std::string& part : c.messageParts) {
      EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what() << " lacks " << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CheckDeviceFormatCase, ::testing::ValuesIn(FormatCases()),
                         fixtures::CaseName());

TEST(SilenceByte, IsTheMidLevelOfUnsignedEightBitAndZeroOfSignedSixteenBit) {
  // Unsigned 8-bit samples swing around 128, signed 16-bit ones around 0, where both bytes of a
  // sample are 0. One byte value can therefore fill a buffer with silence in either format, and
  // the channel count does not change it.
  EXPECT_EQ(SilenceByte(kDefaultWaveFormat), 128);
  EXPECT_EQ(SilenceByte(WaveFormat{1, 2, 22050, 44100, 2, 8, 0, 0}), 128);
  EXPECT_EQ(SilenceByte(WaveFormat{1, 2, 44100, 176400, 4, 16, 0, 0}), 0);
}

}  // namespace
}  // namespace kivora::sound
