/*
 * Checks the answers of Reads, which says whether a render under given parameters depends on a
 * given setting, against the bytes that RenderSamples produces. One test draws random parameter
 * sets, renders each as a base, then renders again with each setting reported as unread moved to
 * other values and demands identical bytes. That comparison rests on both renders starting from
 * the same noise seed. It tests only the answer "not read"; the table of named rows further down
 * pins chosen cases in both directions.
 */
#include "render/inputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/render.h"

namespace kivora::render {
namespace {

constexpr std::int32_t kN = 3000;

// Builds a new generator from the same seed on each call, so two results can differ only through
// the parameters. A generator shared between calls would carry its state over and make equal noise
// sounds compare unequal.
std::vector<std::uint8_t> Bytes(const SoundParameters& p) {
  NoiseGenerator noise(12345);
  const SampleBuffer samples = RenderSamples(p, kN, noise);
  return {samples.begin(), samples.end()};
}

// Every value the setting can take other than the one `p` holds (the
// sliders at their ends and a few inside).
std::vector<SoundParameters> OtherValues(const SoundParameters& p, Setting s) {
  std::vector<SoundParameters> out;
  // Changes a copy and keeps it only if it differs from `p`, so the lists below may include the
  // current value. With vcfLevel at 100, for example, the eight candidates yield seven results.
  auto with = [&](auto change) {
    SoundParameters q = p;
    change(q);
    if (!(q == p)) out.push_back(q);
  };
  switch (s) {
    case Setting::Waveform:
      for (std::int16_t k = 0; k < kWaveformCount; ++k) with([k](SoundParameters& q) { q.waveform = k; });
      break;
    case Setting::Envelope:
      for (std::int16_t k = 0; k < kEnvelopeCount; ++k) with([k](SoundParameters& q) { q.envelope = k; });
      break;
    case Setting::PitchMode:
      for (std::int16_t k = 0; k < kPitchModeCount; ++k) with([k](SoundParameters& q) { q.pitchMode = k; });
      break;
    case Setting::WaveVariation: with([](SoundParameters& q) { q.waveVariation = !q.waveVariation; }); break;
    case Setting::BigChange: with([](SoundParameters& q) { q.bigChange = !q.bigChange; }); break;
    case Setting::Bpo: with([](SoundParameters& q) { q.bpo = !q.bpo; }); break;
    case Setting::Vcf: with([](SoundParameters& q) { q.vcf = !q.vcf; }); break;
    case Setting::Resonance: with([](SoundParameters& q) { q.resonance = !q.resonance; }); break;
    case Setting::Pitch:
      for (const int v : {70, 71, 140, 209, 210}) with([v](SoundParameters& q) { q.pitch = static_cast<std::int16_t>(v); });
      break;
    case Setting::VcfLevel:
      for (const int v : {1, 49, 85, 100, 101, 250, 499, 500}) {
        with([v](SoundParameters& q) { q.vcfLevel = static_cast<std::int16_t>(v); });
      }
      break;
  }
  return out;
}

// The promise the warnings make: a setting the render does not read never
// changes a byte, whatever value it takes.
TEST(Reads, ASettingNotReadNeverChangesTheSound) {
  // The fixed seed and plain remainders repeat the same 600 draws on each run, so the draw number
  // in a failure message is enough to find the parameters again. Adding or reordering draws
  // changes all the later sets.
  std::mt19937_64 draw(2027);
  int unread = 0;
  for (int k = 0; k < 600; ++k) {
    SoundParameters p;
    p.waveform = static_cast<std::int16_t>(draw() % kWaveformCount);
    p.envelope = static_cast<std::int16_t>(draw() % kEnvelopeCount);
    p.pitchMode = static_cast<std::int16_t>(draw() % kPitchModeCount);
    p.waveVariation = draw() % 2 == 0;
    p.bigChange = draw() % 2 == 0;
    p.bpo = draw() % 2 == 0;
    p.vcf = draw() % 2 == 0;
    p.resonance = draw() % 3 == 0;
    // The + 1 makes the upper end reachable: the largest remainder is kMaxPitch - kMinPitch, which
    // gives kMaxPitch itself.
    p.pitch = static_cast<std::int16_t>(kMinPitch + draw() % (kMaxPitch - kMinPitch + 1));
    p.vcfLevel = static_cast<std::int16_t>(kMinVcfLevel + draw() % (kMaxVcfLevel - kMinVcfLevel + 1));
    const std::vector<std::uint8_t> base = Bytes(p);
    for (int s = 0; s < kSettingCount; ++s) {
      const auto setting = static_cast<Setting>(s);
      if (Reads(p, setting)) continue;
      // Counts pairs of draw and setting, not renders, so one draw can add several. Without the
      // check on this total, a Reads that always returned true would skip every comparison and
      // pass.
      ++unread;
      for (const SoundParameters& q : OtherValues(p, setting)) {
        ASSERT_EQ(Bytes(q), base) << "setting " << s << " of draw " << k;
      }
    }
  }
  EXPECT_GT(unread, 300);  // the grid did reach the unread cases
}

struct ReadCase {
  const char* name;
  SoundParameters params;
  Setting setting;
  bool reads;
};

// Each row's name becomes part of its test's name, so it must be unique and hold only letters,
// digits or underscores.
class ReadsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsTest, FollowsTheRender) { EXPECT_EQ(Reads(GetParam().params, GetParam().setting), GetParam().reads); }

SoundParameters Noise() {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Noise);
  return p;
}
// Takes the parameters by value, so the caller's set is untouched, and `{}` starts from the
// defaults. The plain function pointer accepts only lambdas without captures.
SoundParameters With(SoundParameters p, void (*change)(SoundParameters&)) {
  change(p);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadsTest,
    ::testing::Values(
        ReadCase{"NoiseIgnoresPitch", Noise(), Setting::Pitch, false},
        ReadCase{"NoiseIgnoresPitchMode", Noise(), Setting::PitchMode, false},
        ReadCase{"NoiseIgnoresVcf", Noise(), Setting::Vcf, false},
        ReadCase{"NoiseKeepsItsEnvelope", Noise(), Setting::Envelope, true},
        ReadCase{"NoiseWithResonanceReadsPitchMode", With(Noise(), [](SoundParameters& p) { p.resonance = true; }),
                 Setting::PitchMode, true},
        ReadCase{"NoiseWithResonanceAndBpoReadsPitch",
                 With(Noise(), [](SoundParameters& p) { p.resonance = p.bigChange = p.bpo = true; }), Setting::Pitch, true},
        ReadCase{"BpoAloneIsNotRead", SoundParameters{}, Setting::Bpo, false},
        ReadCase{"BpoUnderBigChange", With({}, [](SoundParameters& p) { p.bigChange = true; }), Setting::Bpo, true},
        ReadCase{"BigChangeReplacesThePitchMode", With({}, [](SoundParameters& p) { p.bigChange = true; }),
                 Setting::PitchMode, false},
        ReadCase{"VcfLevelWithoutVcfOrResonance", SoundParameters{}, Setting::VcfLevel, false},
        ReadCase{"VcfLevelUnderVcf", With({}, [](SoundParameters& p) { p.vcf = true; }), Setting::VcfLevel, true},
        ReadCase{"VcfLevelUnderResonance", With(Noise(), [](SoundParameters& p) { p.resonance = true; }),
                 Setting::VcfLevel, true}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::render
