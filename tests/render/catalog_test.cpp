/*
 * Checks the catalog's lists and its table of sound templates. FindListIndex is tried with texts
 * and digits, and then each template is compared field by field with a second, hand-kept copy of
 * the table, so a change to one copy alone fails. The remaining tests cover row order, lookup by
 * caption or button, what applying a template leaves untouched, and whether names are unique and
 * list indexes in range.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <set>
#include <string>

#include "render/catalog.h"

namespace kivora::render {
namespace {

// Case and blanks count here, unlike in FindListEntry, so "triangle wave" and " 7" match nothing.
// Empty braces in a row make an empty optional, not index 0.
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

struct ExpectedTemplate {
  const char* button;
  const char* caption;
  const char* tooltip;
  int waveform, envelope, pitchMode;  // Combo1, Combo2, Combo3
  bool waveVariation, bigChange;      // Check1, Check2
};

// The nineteen buttons as the window's design gives them, in its order.
constexpr ExpectedTemplate kExpectedTemplates[] = {
    {"Command1", "三味線", "プーンととがったような音", 0, 1, 0, false, false},
    {"Command2", "木琴", "コーン　とやわらかい", 1, 1, 0, false, false},
    {"Command3", "電話", "プルルルル", 0, 0, 1, false, false},
    {"Command4", "シンバル", "特別なノイズ", 0, 1, 2, false, false},
    {"Command5", "ゴム", "ゴムを引っ張って・・・・、ボーン", 0, 1, 1, true, false},
    {"Command6", "バウンド", "ﾎﾟﾖｰﾝ", 0, 1, 2, false, true},
    {"Command7", "ピアノ", "とぉーん", 2, 1, 0, false, false},
    {"Command8", "破裂", "ぱぁーん", 4, 1, 0, false, false},
    {"Command10", "ﾌﾞﾚｽ ﾉｲｽﾞ", "ﾉｲｽﾞだよ。多分。", 7, 4, 2, false, false},
    {"Command14", "ﾌﾞﾗｽ ｾｸｼｮﾝ", "ﾊﾟﾙｽ波の波形だ", 9, 0, 0, false, false},
    {"Command15", "Sweep Pad", "やさしい。", 1, 2, 0, false, false},
    {"Command16", "ハープ", "なめらか？急（ＡＭ変調）？", 7, 3, 0, false, false},
    {"Command17", "fret noise", "ﾉｲｽﾞ＆???", 7, 3, 2, false, false},
    {"Command18", "Goblins", "変だなぁ。", 6, 2, 0, false, false},
    {"Command19", "SF", "TU-KAの音色みたいだ。", 5, 4, 0, false, false},
    {"Command20", "フルート", "ふぉーん", 7, 4, 0, false, false},
    {"Command22", "鉄", "キャイーン", 5, 1, 1, false, false},
    {"Command23", "Machine", "ちゅいーん", 5, 1, 1, false, true},
    {"Command24", "ｻｳﾝﾄﾞﾄﾗｯｸ", "ひぃーん", 3, 4, 0, false, false},
};

// Must stay in the namespace of its type, where GoogleTest looks it up; a failing row is then
// shown by its button.
void PrintTo(const ExpectedTemplate& t, std::ostream* out) { *out << t.button; }

class EveryTemplate : public ::testing::TestWithParam<ExpectedTemplate> {};

TEST_P(EveryTemplate, HasItsCaptionTooltipAndFiveSettings) {
  const ExpectedTemplate& expected = GetParam();
  const SoundTemplate* t = FindSoundTemplate(expected.button);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->button, expected.button);
  EXPECT_EQ(t->caption, expected.caption);
  EXPECT_EQ(t->tooltip, expected.tooltip);
  EXPECT_EQ(t->waveform, expected.waveform);
  EXPECT_EQ(t->envelope, expected.envelope);
  EXPECT_EQ(t->pitchMode, expected.pitchMode);
  EXPECT_EQ(t->waveVariation, expected.waveVariation);
  EXPECT_EQ(t->bigChange, expected.bigChange);
  // Caption and button must lead to the same table row, so the pointers are compared rather than
  // the contents.
  EXPECT_EQ(FindSoundTemplate(expected.caption), t);
}

// Tests are named after the button because GoogleTest allows only ASCII letters, digits and
// underscores in these names, which rules out the Japanese captions.
INSTANTIATE_TEST_SUITE_P(SoundTemplates, EveryTemplate, ::testing::ValuesIn(kExpectedTemplates),
                         [](const auto& row) { return std::string(row.param.button); });

TEST(SoundTemplates, TableHoldsExactlyTheNineteenInTheirOrder) {
  // The tests of single rows would miss an extra row or a changed order. The size is asserted
  // first because the loop reads both tables with one index.
  ASSERT_EQ(kSoundTemplates.size(), std::size(kExpectedTemplates));
  for (std::size_t k = 0; k < kSoundTemplates.size(); ++k) {
    EXPECT_EQ(kSoundTemplates[k].button, kExpectedTemplates[k].button) << k;
  }
}

TEST(SoundTemplates, FoundByCaptionOrButtonName) {
  const SoundTemplate* byCaption = FindSoundTemplate("木琴");
  const SoundTemplate* byButton = FindSoundTemplate("Command2");
  // Two failed lookups would also compare equal, so null is ruled out first.
  ASSERT_NE(byCaption, nullptr);
  EXPECT_EQ(byCaption, byButton);
  EXPECT_EQ(FindSoundTemplate("Command9"), nullptr);  // SAVE, not a template
  EXPECT_EQ(FindSoundTemplate("木"), nullptr);
}

TEST(SoundTemplates, ApplySetsOnlyItsFiveSettings) {
  SoundParameters p;
  // These settings lie outside the template's five and must come through unchanged. Machine itself
  // sets waveform 5, envelope 1, pitch mode 1, no wave variation and the big change.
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
    // insert reports false for a value already in the set. A repeated button or caption would
    // leave a lookup by that name with two candidate rows.
    EXPECT_TRUE(buttons.insert(t.button).second) << t.button;
    EXPECT_TRUE(captions.insert(t.caption).second) << t.caption;
    // List indexes start at 0, so the count itself is already out of range: with 14 waveforms the
    // highest index is 13.
    EXPECT_TRUE(t.waveform >= 0 && t.waveform < kWaveformCount) << t.button;
    EXPECT_TRUE(t.envelope >= 0 && t.envelope < kEnvelopeCount) << t.button;
    EXPECT_TRUE(t.pitchMode >= 0 && t.pitchMode < kPitchModeCount) << t.button;
  }
}

}  // namespace
}  // namespace kivora::render
