/*
 * Checks RandomParameters, which turns a seed into a full set of sound settings, and
 * MutateParameters, which turns settings and a seed into a nearby set. Golden tests pin the exact
 * result of a few seeds, so a change in how either function consumes its random numbers shows up
 * there first. The other tests run thousands of consecutive seeds and look at the spread of the
 * draws, the sizes of the steps and the behaviour at the slider ends. Seeds are fixed, so a pass
 * or a failure repeats from run to run.
 */
#include "render/variation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <set>

namespace kivora::render {
namespace {

// The golden draws: what a seed means never changes.
TEST(RandomParameters, SeedsKeepTheirSettings) {
  // Fields not set here keep the SoundParameters defaults, so changing a default also breaks these
  // expectations.
  SoundParameters five;
  five.bigChange = true;
  five.pitch = 165;
  five.vcfLevel = 201;
  EXPECT_EQ(RandomParameters(5), five);
  SoundParameters seven;
  seven.waveform = ListIndex(Waveform::InvSine);
  seven.envelope = ListIndex(Envelope::Cos);
  seven.waveVariation = true;
  seven.bpo = true;
  seven.pitch = 116;
  seven.vcfLevel = 303;
  EXPECT_EQ(RandomParameters(7), seven);
  EXPECT_EQ(RandomParameters(std::numeric_limits<std::uint64_t>::max()),
            RandomParameters(std::numeric_limits<std::uint64_t>::max()));
}

TEST(RandomParameters, DrawsEverySettingEvenly) {
  // Divides evenly by 14, 5, 3 and 2, giving expected counts of 3000, 8400, 14000 and 21000.
  constexpr int kDraws = 42000;
  std::array<int, kWaveformCount> waveforms{};
  std::array<int, kEnvelopeCount> envelopes{};
  std::array<int, kPitchModeCount> modes{};
  std::array<int, 5> switches{};
  std::set<int> pitches;
  std::set<int> levels;
  for (std::uint64_t seed = 0; seed < kDraws; ++seed) {
    const SoundParameters p = RandomParameters(seed);
    // The drawn values index the arrays directly, so this relies on each one lying within its
    // list.
    ++waveforms[static_cast<std::size_t>(p.waveform)];
    ++envelopes[static_cast<std::size_t>(p.envelope)];
    ++modes[static_cast<std::size_t>(p.pitchMode)];
    switches[0] += p.waveVariation;
    switches[1] += p.bigChange;
    switches[2] += p.bpo;
    switches[3] += p.vcf;
    switches[4] += p.resonance;
    pitches.insert(p.pitch);
    levels.insert(p.vcfLevel);
  }
  // Each count within about five standard deviations of its expectation.
  for (const int n : waveforms) EXPECT_NEAR(n, kDraws / 14, 300);
  // The divisors are the list lengths written out; a list that grows needs its divisor, and
  // perhaps its tolerance, changed here.
  for (const int n : envelopes) EXPECT_NEAR(n, kDraws / 5, 450);
  for (const int n : modes) EXPECT_NEAR(n, kDraws / 3, 500);
  for (const int n : switches) EXPECT_NEAR(n, kDraws / 2, 520);
  EXPECT_EQ(pitches.size(), 141u);  // every value of 70..210 comes up
  EXPECT_EQ(*pitches.begin(), 70);
  EXPECT_EQ(*pitches.rbegin(), 210);
  // An even draw hits each of the 500 levels about 84 times, so a missing level means a wrong
  // range rather than bad luck.
  EXPECT_EQ(levels.size(), 500u);
  EXPECT_EQ(*levels.begin(), 1);
  EXPECT_EQ(*levels.rbegin(), 500);
}

// What differs between two settings, one flag per field.
std::array<bool, 10> Differences(const SoundParameters& a, const SoundParameters& b) {
  // The order matters: the mutation test reads index 8 as the pitch and 9 as the VCF level, and
  // treats 0 to 7 as the other settings.
  return {a.waveform != b.waveform, a.envelope != b.envelope, a.pitchMode != b.pitchMode,
          a.waveVariation != b.waveVariation, a.bigChange != b.bigChange, a.bpo != b.bpo,
          a.vcf != b.vcf, a.resonance != b.resonance, a.pitch != b.pitch, a.vcfLevel != b.vcfLevel};
}

// The golden steps: what a seed means never changes.
TEST(MutateParameters, SeedsKeepTheirSteps) {
  const SoundParameters base = RandomParameters(7);
  EXPECT_EQ(MutateParameters(base, 1), MutateParameters(base, 1));
  SoundParameters one = base;  // VCF on, its slider 303 -> 328
  one.vcf = true;
  one.vcfLevel = 328;
  EXPECT_EQ(MutateParameters(base, 1), one);
  // Seed 2 moves the sliders in opposite directions: pitch 116 + 21 = 137, level 303 - 25 = 278.
  SoundParameters two = base;
  two.vcf = true;
  two.pitch = 137;
  two.vcfLevel = 278;
  EXPECT_EQ(MutateParameters(base, 2), two);
}

TEST(MutateParameters, ChangesOneToThreeSettingsBySmallStepsWithinRange) {
  // Bases at the ends of both sliders and in the middle.
  SoundParameters low;
  low.pitch = kMinPitch;
  low.vcfLevel = kMinVcfLevel;
  SoundParameters high = RandomParameters(3);
  high.pitch = kMaxPitch;
  high.vcfLevel = kMaxVcfLevel;
  const SoundParameters middle = RandomParameters(11);
  // Summed over all three bases, 9000 mutations in total.
  std::array<int, 10> changedCount{};
  std::set<int> pitchSteps, levelSteps, changesPerDraw;
  for (const SoundParameters& base : {low, high, middle}) {
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
      const SoundParameters p = MutateParameters(base, seed);
      const std::array<bool, 10> changed = Differences(base, p);
      int changes = 0;
      for (std::size_t k = 0; k < changed.size(); ++k) {
        changes += changed[k];
        changedCount[k] += changed[k];
      }
      changesPerDraw.insert(changes);
      ASSERT_GE(p.pitch, kMinPitch);
      ASSERT_LE(p.pitch, kMaxPitch);
      ASSERT_GE(p.vcfLevel, kMinVcfLevel);
      ASSERT_LE(p.vcfLevel, kMaxVcfLevel);
      ASSERT_GE(p.waveform, 0);
      ASSERT_LT(p.waveform, kWaveformCount);
      ASSERT_GE(p.envelope, 0);
      ASSERT_LT(p.envelope, kEnvelopeCount);
      ASSERT_GE(p.pitchMode, 0);
      ASSERT_LT(p.pitchMode, kPitchModeCount);
      // Recorded only when the pitch moved, so 0 never enters the set; the absolute value merges
      // steps up and down.
      if (changed[8]) pitchSteps.insert(std::abs(p.pitch - base.pitch));
      if (changed[9]) levelSteps.insert(std::abs(p.vcfLevel - base.vcfLevel));
    }
  }
  EXPECT_EQ(changesPerDraw, (std::set<int>{1, 2, 3}));  // never none: always another sound
  // Set equality works both ways: a size outside the list fails, and so does a listed size that no
  // seed produced.
  EXPECT_EQ(pitchSteps, (std::set<int>{7, 14, 21}));
  EXPECT_EQ(levelSteps, (std::set<int>{5, 10, 15, 20, 25}));
  // The sliders most often, every other setting now and then.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_GT(changedCount[k], 0) << k;
  // Pitch must change more than twice as often as any non-slider setting, while the level below
  // only has to change more often.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_GT(changedCount[8], 2 * changedCount[k]) << k;
  for (std::size_t k = 0; k < 8; ++k) EXPECT_GT(changedCount[9], changedCount[k]) << k;
}

// A step that lands exactly on a slider's end is taken; only one that
// would pass the end turns back.
struct SliderEndCase {
  // Also becomes the test's name suffix, so it must be unique and made of characters GoogleTest
  // accepts.
  const char* name;
  bool pitch;  // else the VCF slider
  int base;
  // Every value the slider may move to from base, without base itself.
  std::set<int> reached;
  friend void PrintTo(const SliderEndCase& c, std::ostream* os) { *os << c.name; }
};

class MutateAtSliderEnds : public ::testing::TestWithParam<SliderEndCase> {};

TEST_P(MutateAtSliderEnds, LandsOnTheEndAndTurnsBackOnlyPastIt) {
  const SliderEndCase& c = GetParam();
  SoundParameters base = RandomParameters(5);
  (c.pitch ? base.pitch : base.vcfLevel) = static_cast<std::int16_t>(c.base);
  std::set<int> reached;
  for (std::uint64_t seed = 0; seed < 4000; ++seed) {
    const SoundParameters p = MutateParameters(base, seed);
    const int value = c.pitch ? p.pitch : p.vcfLevel;
    // Many seeds leave this slider alone and change something else; those are not steps.
    if (value != c.base) reached.insert(value);
  }
  EXPECT_EQ(reached, c.reached);
}

// From 203, +7 lands on 210 and is taken, while +14 would give 217 and turns back to 189, a value
// the downward step of 14 reaches too. From 189 even +21 only lands on 210, so all six values
// appear.
INSTANTIATE_TEST_SUITE_P(
    Ends, MutateAtSliderEnds,
    ::testing::Values(SliderEndCase{"PitchSevenBelowTheTop", true, 203, {182, 189, 196, 210}},
                      SliderEndCase{"PitchTwentyOneBelowTheTop", true, 189, {168, 175, 182, 196, 203, 210}},
                      SliderEndCase{"PitchSevenAboveTheBottom", true, 77, {70, 84, 91, 98}},
                      SliderEndCase{"PitchAtTheTop", true, 210, {189, 196, 203}},
                      SliderEndCase{"VcfFiveBelowTheTop", false, 495, {470, 475, 480, 485, 490, 500}},
                      SliderEndCase{"VcfTwentyFiveBelowTheTop", false, 475,
                                    {450, 455, 460, 465, 470, 480, 485, 490, 495, 500}},
                      SliderEndCase{"VcfFiveAboveTheBottom", false, 6, {1, 11, 16, 21, 26, 31}},
                      SliderEndCase{"VcfAtTheBottom", false, 1, {6, 11, 16, 21, 26}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::render
