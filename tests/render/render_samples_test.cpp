// Whole renders: the end-to-end bytes and the properties that tie the
// stages together.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "render/detail/descriptors.h"
#include "render/noise.h"
#include "render/numeric.h"
#include "render/reference.h"
#include "render/render.h"

namespace kivora::render {
namespace {

// The index of the last sample, not the count: a render returns N + 1 bytes, here 11025.
constexpr std::int32_t kN = 11024;

TEST(RenderSamples, SquareEndToEndBytes) {
  struct Row {
    int envelope;
    std::array<int, 5> bytes;
  };
  // Start, early, middle and last sample. The two envelopes agree on the first three and part by
  // the middle; envelope 1 ends at 128, the silent level.
  const std::int32_t at[] = {0, 1, 100, 5512, 11024};
  for (const Row& row : {Row{0, {213, 228, 98, 255, 200}}, Row{1, {213, 228, 98, 234, 128}}}) {
    SoundParameters p;
    p.envelope = static_cast<std::int16_t>(row.envelope);
    const SampleBuffer s = RenderSamples(p, kN);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kN) + 1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s[static_cast<std::size_t>(at[k])], row.bytes[k]) << "i = " << at[k];
  }
}

TEST(RenderSamples, OneSampleIsADivisionByZero) {
  try {
    // The ramp's step is 5 / N, which has no value for N = 0. This is reported as a RenderError
    // that names N, unlike a negative N, which is an invalid argument.
    RenderSamples(SoundParameters{}, 0);
    FAIL() << "N = 0 rendered";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.kind(), RenderError::Kind::DivisionByZero);
    EXPECT_NE(std::string(e.what()).find("N = 0"), std::string::npos) << e.what();
  }
}

TEST(RenderSamples, TwoSamplesAreEnough) {
  const SampleBuffer s = RenderSamples(SoundParameters{}, 1);
  ASSERT_EQ(s.size(), 2u);
  // The same first byte as in the long render above: at i = 0 the ramp is 1 whatever N is.
  EXPECT_EQ(s[0], 213);
}

TEST(RenderSamples, RejectsFieldsOutOfRange) {
  struct Bad {
    const char* field;
    SoundParameters p;
  };
  // Each set breaks exactly one field, by a value just outside its range, so the message can be
  // tied to that field.
  SoundParameters w, e, m, lowPitch, highPitch, lowC, highC;
  w.waveform = kWaveformCount;
  e.envelope = -1;
  m.pitchMode = kPitchModeCount;
  lowPitch.pitch = 69;
  highPitch.pitch = 211;
  lowC.vcfLevel = 0;
  highC.vcfLevel = 501;
  for (const Bad& b : {Bad{"waveform", w}, Bad{"envelope", e}, Bad{"pitchMode", m}, Bad{"pitch", lowPitch},
                       Bad{"pitch", highPitch}, Bad{"vcfLevel", lowC}, Bad{"vcfLevel", highC}}) {
    try {
      RenderSamples(b.p, 100);
      ADD_FAILURE() << b.field << " out of range rendered";
    } catch (const std::invalid_argument& ex) {
      // The message must name the offending field. An exception of another type is not caught here
      // and fails the test.
      EXPECT_NE(std::string(ex.what()).find(b.field), std::string::npos) << ex.what();
    }
  }
  EXPECT_THROW(RenderSamples(SoundParameters{}, -5), std::invalid_argument);
}

TEST(RenderSamples, OverflowProducesNoBuffer) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::SawWave);  // 20 x passes 2^31 near i = 6.8 million at f near 50
  p.bigChange = true;
  p.bpo = true;
  p.pitch = 210;
  // N has to stay beyond the sample where the overflow occurs; a shorter render would end before
  // reaching it.
  EXPECT_THROW(RenderSamples(p, 7'500'000), RenderError);
}

// Every non-random waveform under every envelope, pitch mode and switch set
// used below; small N keeps the sweep fast.
std::vector<SoundParameters> Sweep() {
  std::vector<SoundParameters> all;
  for (int w = 0; w < kWaveformCount; ++w) {
    // Random waveforms give different bytes on every render, which would break the tests that
    // compare two renders.
    if (detail::kWaveformRows[static_cast<std::size_t>(w)].drawsNoise) continue;
    for (int e = 0; e < kEnvelopeCount; ++e) {
      for (int m = 0; m < kPitchModeCount; ++m) {
        SoundParameters p;
        p.waveform = static_cast<std::int16_t>(w);
        p.envelope = static_cast<std::int16_t>(e);
        p.pitchMode = static_cast<std::int16_t>(m);
        // Varies the pitch along with the other settings without another loop: w = 3 and e = 2
        // give 70 + 35 = 105. The sum w + e must not exceed 20, or the pitch would pass 210 and be
        // rejected.
        p.pitch = static_cast<std::int16_t>(70 + 7 * (w + e));
        all.push_back(p);
      }
    }
  }
  return all;
}

TEST(RenderSamples, BpoWithoutBigChangeChangesNothing) {
  // Takes each set by value, because the body switches bpo on between the two renders.
  for (SoundParameters p : Sweep()) {
    const SampleBuffer plain = RenderSamples(p, 2000);
    p.bpo = true;
    ASSERT_EQ(RenderSamples(p, 2000), plain) << "waveform " << p.waveform << " envelope " << p.envelope;
  }
}

TEST(RenderSamples, EnvelopesEndOrStartSilent) {
  for (const SoundParameters& p : Sweep()) {
    const SampleBuffer s = RenderSamples(p, 2001);
    const Envelope e = EnvelopeOf(p);
    // 128 is the middle of the byte range and stands for silence. Only the end an envelope closes
    // is checked: the last sample for the fades out, the first for the fades in.
    if (e == Envelope::FadeOut || e == Envelope::Cos || e == Envelope::FadeInOut) {
      ASSERT_EQ(s.back(), 128) << p.waveform;
    }
    if (e == Envelope::FadeIn || e == Envelope::FadeInOut) {
      ASSERT_EQ(s.front(), 128) << p.waveform;
    }
  }
}

TEST(RenderSamples, VariationSilencesSampleZeroToTheFloor) {
  for (SoundParameters p : Sweep()) {
    p.waveVariation = true;
    // The variation forces the first sample to 0, the lowest byte, and not to the silent 128,
    // under every envelope of the sweep.
    ASSERT_EQ(RenderSamples(p, 500).front(), 0) << p.waveform;
  }
}

TEST(RenderSamples, ResonanceUnderTheVcfCapChangesNothing) {
  for (SoundParameters p : Sweep()) {
    // With the cap on, f cannot exceed 60 / 100. That is the side where resonance has no effect,
    // as the levels of 100 and above show for f = 1 in the next test.
    p.vcf = true;
    p.vcfLevel = 60;
    const SampleBuffer plain = RenderSamples(p, 1500);
    p.resonance = true;
    ASSERT_EQ(RenderSamples(p, 1500), plain) << p.waveform;
  }
}

TEST(RenderSamples, ResonanceOnAFixedPitchByLevel) {
  SoundParameters p;  // mode 0: f = 1 everywhere
  p.waveform = ListIndex(Waveform::Sine);
  const SampleBuffer open = RenderSamples(p, 3000);
  p.resonance = true;
  // With f = 1 each of these levels lies below the factor, and the sine falls silent; levels whose
  // hundredth is at least 1 leave it untouched.
  for (int c : {1, 50, 69, 85}) {
    p.vcfLevel = static_cast<std::int16_t>(c);
    const SampleBuffer s = RenderSamples(p, 3000);
    ASSERT_TRUE(std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 128; })) << "C " << c;
  }
  for (int c : {100, 250, 500}) {
    p.vcfLevel = static_cast<std::int16_t>(c);
    ASSERT_EQ(RenderSamples(p, 3000), open) << "C " << c;
  }
  // Square swings 86..340 around 128; at C = 70 its deviation shrinks to 0.15.
  p.waveform = ListIndex(Waveform::Square);
  p.vcfLevel = 70;
  const SampleBuffer scaled = RenderSamples(p, 3000);
  const auto [lo, hi] = std::minmax_element(scaled.begin(), scaled.end());
  EXPECT_EQ(*lo, 122);  // 128 + (86.2 - 128) * 0.15 = 121.73
  // The scaling comes before the limit to 255. Had the peak been cut first, it would be 128 + (255
  // - 128) * 0.15 = 147.05 and give 147.
  EXPECT_EQ(*hi, 160);  // 128 + (340.2 - 128) * 0.15 = 159.83
}

TEST(RenderSamples, ResonanceGatesTheSquarePitchMode) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Sine);
  p.pitchMode = ListIndex(PitchMode::Square);  // f = 1.1 for i = 1..314, 0.9 for 315..628
  p.resonance = true;
  // 0.95 lies between the two factors of this mode, so the half period at 1.1 is silenced and the
  // half at 0.9 passes unchanged.
  p.vcfLevel = 95;
  const SampleBuffer gated = RenderSamples(p, 1000);
  p.resonance = false;
  const SampleBuffer open = RenderSamples(p, 1000);
  // Starts at 1 because sample 0 has the factor 1, not 1.1.
  for (std::size_t i = 1; i <= 314; ++i) ASSERT_EQ(gated[i], 128) << i;
  for (std::size_t i = 315; i <= 628; ++i) ASSERT_EQ(gated[i], open[i]) << i;
}

TEST(RenderSamples, BigChangeBpoResonanceSilencesEverything) {
  for (SoundParameters p : Sweep()) {
    p.bigChange = true;
    p.bpo = true;
    // With bigChange and bpo the factor stays above 45 for every allowed pitch, while a level is
    // at most 500 / 100 = 5, so every sample is over it.
    p.resonance = true;
    const SampleBuffer s = RenderSamples(p, 800);
    ASSERT_TRUE(std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 128; })) << p.waveform;
  }
}

TEST(RenderSamples, SameSettingsSameBytes) {
  // Shows that no state carries over from one render to the next; only noise does that, and Sweep
  // leaves it out.
  for (const SoundParameters& p : Sweep()) ASSERT_EQ(RenderSamples(p, 700), RenderSamples(p, 700));
}

TEST(RenderSamples, NoiseIsSpreadAndContinuesAcrossRenders) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Noise);
  SeedProcessNoise(12345);
  const SampleBuffer first = RenderSamples(p, 44099);
  // Rendered without a new seed, so it continues the sequence where the first render stopped and
  // must differ from it.
  const SampleBuffer second = RenderSamples(p, 44099);
  EXPECT_NE(first, second);
  std::array<int, 16> bins{};
  // Sixteen byte values share a bin. The fixed seed makes the counts the same on every run, so the
  // tolerance cannot fail by chance.
  for (std::uint8_t b : first) ++bins[b / 16];
  for (int count : bins) {
    // 2756 expected per bin; 5 sigma is about 250.
    EXPECT_NEAR(count, 44100 / 16.0, 300);
  }
  // Seeding again restarts the sequence, which must reproduce the first buffer byte for byte.
  SeedProcessNoise(12345);
  EXPECT_EQ(RenderSamples(p, 44099), first);
}

TEST(NoiseGenerator, DrawsInUnitIntervalWithTwentyFourBits) {
  NoiseGenerator g(7);
  double sum = 0;
  for (int k = 0; k < 100000; ++k) {
    const float u = g.Next();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    // 16777216 is 2^24. Scaling a float by a power of two is exact, so the product is a whole
    // number only if the draw is a multiple of 2^-24.
    ASSERT_EQ(u * 16777216.0f, static_cast<float>(static_cast<int>(u * 16777216.0f)));
    sum += u;
  }
  // The mean of 100,000 uniform draws has a standard deviation of about 0.0009, so 0.005 is more
  // than five of them.
  EXPECT_NEAR(sum / 100000, 0.5, 0.005);
}

}  // namespace
}  // namespace kivora::render

namespace kivora::render {
namespace {

// The render's block path against the single-sample stages, sample by sample.
TEST(RenderSamples, AgreesWithTheSingleSampleStages) {
  // N is the last index, so 127 gives exactly 128 samples, while 128 and 129 run one and two past
  // that; 1 is the shortest valid render.
  const std::int32_t sizes[] = {1, 127, 128, 129, 1000};
  for (int w = 0; w < kWaveformCount; ++w) {
    for (int variant = 0; variant < 4; ++variant) {
      SoundParameters p;
      p.waveform = static_cast<std::int16_t>(w);
      // Shifts the envelope with the variant, so each waveform meets several envelopes without a
      // further loop.
      p.envelope = static_cast<std::int16_t>((w + variant) % kEnvelopeCount);
      p.pitchMode = static_cast<std::int16_t>(variant % kPitchModeCount);
      // Variant 0 has no switch on, 1 adds resonance, 2 the cap and the variation, 3 bigChange and
      // the variation, with bpo for even waveforms only.
      p.bigChange = variant == 3;
      p.bpo = variant == 3 && w % 2 == 0;
      p.vcf = variant == 2;
      p.resonance = variant == 1;
      p.waveVariation = variant >= 2;
      p.pitch = static_cast<std::int16_t>(70 + 10 * w);
      p.vcfLevel = static_cast<std::int16_t>(40 + 30 * variant);
      for (std::int32_t n : sizes) {
        SeedProcessNoise(99);
        const SampleBuffer rendered = RenderSamples(p, n);
        // Both passes must start from the same seed, and the loop below must visit the samples in
        // rising order, or a noise waveform would draw other values than the render did.
        SeedProcessNoise(99);
        for (std::int32_t i = 0; i <= n; ++i) {
          // The ramp written out as the render defines it, from 1 at the first sample to about 6
          // at the last.
          const double r = 1 + i * (5.0 / n);
          const double f = PitchFactor(p, i);
          double v = ShapeSample(p, WaveformValue(p, i, n, r, f), i, n, f);
          // The stages return an unlimited value, and the cut to 0..255 comes before ToByte rounds
          // it. Square, for one, peaks near 340.
          v = v < 0 ? 0 : (v > 255 ? 255 : v);
          ASSERT_EQ(rendered[static_cast<std::size_t>(i)], ToByte(v))
              << "waveform " << w << " variant " << variant << " N " << n << " i " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kivora::render
