#include <gtest/gtest.h>

#include <set>
#include <string>

#include "render/catalog.h"

namespace kivora::render {
namespace {

TEST(FindListIndex, ByIndexDigitsOrExactText) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  for (const Case& c : {Case{"TRIANGLE WAVE", 7}, Case{"7", 7}, Case{"0", 0}, Case{"13", 13}, Case{"14", {}},
                        Case{"-1", {}}, Case{"triangle wave", {}}, Case{" 7", {}}, Case{"7x", {}}, Case{"", {}},
                        Case{"Noise", 4}, Case{"チュイーン(?)", 12}, Case{"???", 11}}) {
    EXPECT_EQ(FindListIndex(c.text, kWaveformNames.data(), kWaveformCount), c.expected) << c.text;
  }
  EXPECT_EQ(FindListIndex("フェードアウト", kEnvelopeNames.data(), kEnvelopeCount), 1);
  EXPECT_EQ(FindListIndex("フェード イン/アウト", kEnvelopeNames.data(), kEnvelopeCount), 4);
  EXPECT_EQ(FindListIndex("ノイズ", kPitchModeNames.data(), kPitchModeCount), 2);
}

TEST(SoundTemplates, FoundByCaptionOrButtonName) {
  const SoundTemplate* byCaption = FindSoundTemplate("木琴");
  const SoundTemplate* byButton = FindSoundTemplate("Command2");
  ASSERT_NE(byCaption, nullptr);
  EXPECT_EQ(byCaption, byButton);
  EXPECT_EQ(FindSoundTemplate("Command9"), nullptr);  // SAVE, not a template
  EXPECT_EQ(FindSoundTemplate("木"), nullptr);
}

TEST(SoundTemplates, ApplySetsOnlyItsFiveSettings) {
  SoundParameters p;
  p.bpo = p.vcf = p.resonance = true;
  p.pitch = 133;
  p.vcfLevel = 321;
  ApplySoundTemplate(*FindSoundTemplate("Machine"), p);
  EXPECT_EQ(p.waveform, 5);
  EXPECT_EQ(p.envelope, 1);
  EXPECT_EQ(p.pitchMode, 1);
  EXPECT_FALSE(p.waveVariation);
  EXPECT_TRUE(p.bigChange);
  EXPECT_TRUE(p.bpo && p.vcf && p.resonance);
  EXPECT_EQ(p.pitch, 133);
  EXPECT_EQ(p.vcfLevel, 321);
}

TEST(SoundTemplates, TableIsConsistent) {
  std::set<std::string_view> buttons, captions;
  for (const SoundTemplate& t : kSoundTemplates) {
    EXPECT_TRUE(buttons.insert(t.button).second) << t.button;
    EXPECT_TRUE(captions.insert(t.caption).second) << t.caption;
    EXPECT_TRUE(t.waveform >= 0 && t.waveform < kWaveformCount) << t.button;
    EXPECT_TRUE(t.envelope >= 0 && t.envelope < kEnvelopeCount) << t.button;
    EXPECT_TRUE(t.pitchMode >= 0 && t.pitchMode < kPitchModeCount) << t.button;
  }
}

}  // namespace
}  // namespace kivora::render
