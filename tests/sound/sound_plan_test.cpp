// PlanSound on its own: the sizes a template gives, and the one text each
// refusal has in the window and in kivora-render alike.
#include "sound/sound_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "wave_fixtures.h"

namespace kivora::sound {
namespace {

using fixtures::Bytes;
using fixtures::k16BitStereo44100;
using fixtures::k8BitMono22050;
using fixtures::RiffStart;
using fixtures::ScratchDir;
using fixtures::TemplateFile;
using fixtures::WriteBytes;

// A template file and the plan it must give. The test compares b with bufferBytes, d with
// dataLength and n with upperBound, the highest sample index. In each row n is the smaller of b
// and d, less one: a rate field of 22050 and a data length of 500 give 499.
struct PlanCase {
  const char* name;
  Bytes bytes;
  std::int32_t b;
  std::int32_t d;
  std::int32_t n;
  // True once the data length reaches the buffer size. Equality is enough, as the row with 44100
  // for both shows.
  bool fillsBuffer;
  friend void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }
};

class PlanSoundSizes : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanSoundSizes, GivesBDAndN) {
  const PlanCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "wav.wav", c.bytes);
  // The reader has read nothing yet when PlanSound gets it, so the read of the header happens
  // inside PlanSound. These files end after the data chunk's header, so the sizes come from the
  // header fields and not from the length of the file.
  WaveTemplateReader reader(dir / "wav.wav");
  const SoundPlan plan = PlanSound(reader);
  EXPECT_EQ(plan.bufferBytes, c.b);
  EXPECT_EQ(plan.dataLength, c.d);
  EXPECT_EQ(plan.upperBound, c.n);
  // Indices run from 0 to upperBound inclusive, hence one more sample than the bound.
  EXPECT_EQ(plan.SampleCount(), static_cast<std::size_t>(c.n) + 1);
  EXPECT_EQ(plan.FillsBuffer(), c.fillsBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, PlanSoundSizes,
    ::testing::Values(PlanCase{"DataLongerThanB", TemplateFile(k8BitMono22050, 30000), 22050, 30000, 22049, true},
                      PlanCase{"DataShorterThanB", TemplateFile(k8BitMono22050, 500), 22050, 500, 499, false},
                      PlanCase{"TwoSamplesAreEnough", TemplateFile(k8BitMono22050, 2), 22050, 2, 1, false},
                      // B counts bytes, whatever the frame size.
                      PlanCase{"SixteenBitStereoBIsTheRateField", TemplateFile(k16BitStereo44100, 44100), 44100, 44100,
                               44099, true}),
    fixtures::CaseName());

// A template that PlanSound must refuse, with the cause and the exact wording of the refusal.
struct RefusalCase {
  const char* name;
  Bytes bytes;
  FailureCause cause;
  const char* text;  // what() after "template '<path>'"
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class PlanSoundRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The scratch path is known only at run time, so the expected text is put together around it and
// compared whole, not searched for parts.
TEST_P(PlanSoundRefusal, HasOneCauseAndText) {
  const RefusalCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  WriteBytes(path, c.bytes);
  WaveTemplateReader reader(path);
  try {
    PlanSound(reader);
    FAIL() << "no error";
  } catch (const SoundError& error) {
    EXPECT_EQ(error.cause(), c.cause);
    EXPECT_EQ(std::string(error.what()), "template '" + path.string() + "'" + c.text);
  }
}

// A data length of -5 is reported as 0 samples, while the message still quotes the -5. The file
// without a data chunk holds 20 bytes up to the end of its first chunk header and 16 of format
// fields, so the next header is due at byte 36, just where the file ends.
INSTANTIATE_TEST_SUITE_P(
    Templates, PlanSoundRefusal,
    ::testing::Values(
        RefusalCase{"RejectedHeader", RiffStart("fmt ", 15).Fields(k8BitMono22050).Chunk("data", 4).bytes,
                    FailureCause::Template, " gives no sound length: its first chunk is 15 bytes, fewer than 16"},
        RefusalCase{"SampleRateZero", TemplateFile({1, 1, 0, 0, 1, 8, 0, 0}, 100), FailureCause::Template,
                    " gives no sound length: its sample rate field is 0"},
        RefusalCase{"OneSample", TemplateFile(k8BitMono22050, 1), FailureCause::Template,
                    " gives too short a sound: 1 sample(s), the smaller of its data length 1 and its sample rate "
                    "field 22050; at least 2 are needed"},
        RefusalCase{"NegativeDataLength", TemplateFile(k8BitMono22050, -5), FailureCause::Template,
                    " gives too short a sound: 0 sample(s), the smaller of its data length -5 and its sample rate "
                    "field 22050; at least 2 are needed"},
        RefusalCase{"FormatNoDeviceTakes", TemplateFile({1, 1, 300000, 300000, 1, 8, 0, 0}, 100), FailureCause::Format,
                    ": unsupported wave format: sample rate is 300000, allowed 100..200000"},
        RefusalCase{"NoDataChunk", RiffStart().Fields(k8BitMono22050).bytes, FailureCause::Template,
                    " ends at byte 36, before a \"data\" chunk (the next chunk header was due at byte 36)"}),
    fixtures::CaseName());

}  // namespace
}  // namespace kivora::sound
