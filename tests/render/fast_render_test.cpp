// The fast render against the reference stages, byte for byte: a table of
// settings x N covering every waveform, envelope and pitch mode, the
// switches, both sliders' edges and N from 99 to beyond the longest table,
// under every sine variant the CPU has, cold (tables built by the render)
// and warm (read back).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/detail/descriptors.h"
#include "render/detail/fast_render.h"
#include "render/detail/fast_sine.h"
#include "render/detail/term_tables.h"
#include "render/noise.h"
#include "render/reference.h"
#include "render/render.h"

namespace kivora::render {
namespace {

using detail::ScopedSineVariant;
using detail::SineVariant;
using detail::WaveformRow;

struct Case {
  SoundParameters params;
  std::int32_t n;
};

std::string Name(const Case& c) {
  const SoundParameters& p = c.params;
  std::string name = "w" + std::to_string(p.waveform) + "_e" + std::to_string(p.envelope) + "_m" +
                     std::to_string(p.pitchMode);
  if (p.waveVariation) name += "_var";
  if (p.bigChange) name += "_big";
  if (p.bpo) name += "_bpo";
  if (p.vcf) name += "_vcf";
  if (p.resonance) name += "_res";
  return name + "_P" + std::to_string(p.pitch) + "_C" + std::to_string(p.vcfLevel) + "_N" + std::to_string(c.n);
}

std::vector<SineVariant> Variants() {
  std::vector<SineVariant> all;
  for (SineVariant v : {SineVariant::Baseline, SineVariant::Avx2, SineVariant::Avx512}) {
    if (detail::SineVariantSupported(v)) all.push_back(v);
  }
  return all;
}

const char* VariantName(SineVariant variant) {
  switch (variant) {
    case SineVariant::Avx2:
      return "avx2";
    case SineVariant::Avx512:
      return "avx512";
    case SineVariant::Baseline:
      break;
  }
  return "baseline";
}

// Renders fast and by the reference from the same noise state.
void ExpectSameBytes(const SoundParameters& p, std::int32_t n, const detail::FastRenderOptions& options = {}) {
  NoiseGenerator fastNoise(static_cast<std::uint64_t>(n) * 31 + p.waveform);
  NoiseGenerator referenceNoise(static_cast<std::uint64_t>(n) * 31 + p.waveform);
  const SampleBuffer fast = detail::RenderFast(p, n, fastNoise, options);
  const SampleBuffer reference = RenderReference(p, n, referenceNoise);
  ASSERT_EQ(fast.size(), reference.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    ASSERT_EQ(fast[i], reference[i]) << "first difference at i = " << i;
  }
}

class FastRender : public testing::TestWithParam<Case> {};

std::string RowName(const testing::TestParamInfo<Case>& row) { return Name(row.param); }

TEST_P(FastRender, GivesTheReferenceBytes) {
  const Case& c = GetParam();
  for (SineVariant variant : Variants()) {
    SCOPED_TRACE(VariantName(variant));
    const ScopedSineVariant forced(variant);
    detail::ClearTableCache();
    ExpectSameBytes(c.params, c.n);  // cold: the render builds its tables
    ExpectSameBytes(c.params, c.n);  // warm
  }
}

// Every waveform x envelope x pitch mode once, each with another switch
// set, slider pair and N, so that every switch, both edges of each slider
// and every N meet every waveform somewhere.
std::vector<Case> Sweep() {
  const std::int32_t sizes[] = {99, 100, 1001, 4410, 11024, 22050, 44099};
  const int pitches[] = {70, 71, 140, 209, 210};
  const int levels[] = {1, 2, 50, 85, 100, 499, 500};
  std::vector<Case> all;
  int k = 0;
  for (int w = 0; w < kWaveformCount; ++w) {
    for (int e = 0; e < kEnvelopeCount; ++e) {
      for (int m = 0; m < kPitchModeCount; ++m, ++k) {
        Case c;
        SoundParameters& p = c.params;
        p.waveform = static_cast<std::int16_t>(w);
        p.envelope = static_cast<std::int16_t>(e);
        p.pitchMode = static_cast<std::int16_t>(m);
        const int switches = (k * 13 + w) % 32;
        p.waveVariation = switches & 1;
        p.bigChange = switches & 2;
        p.bpo = switches & 4;
        p.vcf = switches & 8;
        p.resonance = switches & 16;
        p.pitch = static_cast<std::int16_t>(pitches[k % 5]);
        p.vcfLevel = static_cast<std::int16_t>(levels[(k / 5) % 7]);
        c.n = sizes[(k + w) % 7];
        all.push_back(c);
      }
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Sweep, FastRender, testing::ValuesIn(Sweep()),
                         RowName);

// Every switch set on the waveforms whose terms differ most, at full length.
std::vector<Case> Switches() {
  std::vector<Case> all;
  for (Waveform w : {Waveform::Square, Waveform::SquareWave, Waveform::Water}) {
    for (int switches = 0; switches < 32; ++switches) {
      Case c;
      SoundParameters& p = c.params;
      p.waveform = ListIndex(w);
      p.envelope = static_cast<std::int16_t>(switches % kEnvelopeCount);
      p.pitchMode = static_cast<std::int16_t>(switches % kPitchModeCount);
      p.waveVariation = switches & 1;
      p.bigChange = switches & 2;
      p.bpo = switches & 4;
      p.vcf = switches & 8;
      p.resonance = switches & 16;
      p.pitch = static_cast<std::int16_t>(switches % 2 ? 210 : 70);
      p.vcfLevel = static_cast<std::int16_t>(switches % 4 < 2 ? 95 : 500);
      c.n = 44099 + switches % 2;
      all.push_back(c);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Switches, FastRender, testing::ValuesIn(Switches()),
                         RowName);

// The longest tables (a 200 kHz template), and past them, where the render
// computes its terms block by block; the heaviest settings and the fastest
// phase ("SQUARE WAVE" at f near 50, beyond the kernel's reduction range).
std::vector<Case> Long() {
  std::vector<Case> all;
  for (std::int32_t n : {199999, detail::kMaxTabledN, detail::kMaxTabledN + 1, 300001}) {
    Case heavy;
    heavy.params.waveform = ListIndex(Waveform::Water);
    heavy.params.envelope = ListIndex(Envelope::Cos);
    heavy.params.pitchMode = ListIndex(PitchMode::Noise);
    heavy.params.waveVariation = true;
    heavy.params.resonance = true;
    heavy.params.vcfLevel = 100;
    heavy.n = n;
    all.push_back(heavy);
    Case fastPhase;
    fastPhase.params.waveform = ListIndex(Waveform::SquareWave);
    fastPhase.params.bigChange = true;
    fastPhase.params.bpo = true;
    fastPhase.params.pitch = 210;
    fastPhase.n = n;
    all.push_back(fastPhase);
    Case saw;
    saw.params.waveform = ListIndex(Waveform::Saw);
    saw.params.envelope = ListIndex(Envelope::FadeInOut);
    saw.params.pitchMode = ListIndex(PitchMode::Square);
    saw.n = n;
    all.push_back(saw);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Long, FastRender, testing::ValuesIn(Long()),
                         RowName);

// The resonance silencing some blocks whole and hearing others, whose terms
// only the heard blocks read: tabled, and past the longest table, where they
// are computed block by block.
std::vector<Case> Silenced() {
  struct Row {
    Waveform waveform;
    Envelope envelope;
    PitchMode mode;
    bool variation;
    std::int16_t vcfLevel;  // silence above f = (C + 30)/100
  };
  const Row rows[] = {
      {Waveform::Water, Envelope::Cos, PitchMode::Square, true, 65},  // f 0.9 heard, 1.1 silenced
      {Waveform::Saw, Envelope::Cos, PitchMode::Noise, false, 50},    // every block silenced
      {Waveform::Question, Envelope::Cos, PitchMode::Noise, true, 70},  // every block partly heard
      {Waveform::Chuin, Envelope::FadeOut, PitchMode::Fixed, false, 69},
      {Waveform::Square2, Envelope::Cos, PitchMode::Fixed, true, 71},
  };
  std::vector<Case> all;
  for (const Row& row : rows) {
    for (std::int32_t n : {4410, 44099, detail::kMaxTabledN + 1}) {
      Case c;
      c.params.waveform = ListIndex(row.waveform);
      c.params.envelope = ListIndex(row.envelope);
      c.params.pitchMode = ListIndex(row.mode);
      c.params.waveVariation = row.variation;
      c.params.resonance = true;
      c.params.vcfLevel = row.vcfLevel;
      c.n = n;
      all.push_back(c);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Silenced, FastRender, testing::ValuesIn(Silenced()),
                         RowName);

// Recomputed samples of silenced blocks read no term the block left unset.
TEST(FastRenderFallback, SilencedBlocksRecomputedGiveTheSameBytes) {
  for (const Case& c : Silenced()) {
    if (c.n > detail::kMaxTabledN) continue;
    SCOPED_TRACE(Name(c));
    detail::ClearTableCache();
    ExpectSameBytes(c.params, c.n, {1.0, nullptr});
  }
}

// A render the resonance silences whole builds only the tables of its pitch
// factor and variation.
TEST(FastRender, SilencedRenderBuildsNoTableOfTheWaveformOrEnvelope) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Water);
  p.envelope = ListIndex(Envelope::Cos);
  p.pitchMode = ListIndex(PitchMode::Noise);
  p.waveVariation = true;
  p.resonance = true;
  p.vcfLevel = 50;
  detail::ClearTableCache();
  ExpectSameBytes(p, 11024);
  EXPECT_EQ(detail::TableCacheUsage().bytes, 2 * 11025 * sizeof(double));
  p.vcfLevel = 70;  // f above 1 silenced, below heard: every table
  detail::ClearTableCache();
  ExpectSameBytes(p, 11024);
  EXPECT_EQ(detail::TableCacheUsage().bytes, 4 * 11025 * sizeof(double));
}

// The exact path alone: with a margin of a whole unit every bounded sample
// is recomputed by the stages, and must still give the same bytes.
TEST(FastRenderFallback, EverySampleRecomputedGivesTheSameBytes) {
  for (const WaveformRow& row : detail::kWaveformRows) {
    if (!row.Bounded()) continue;
    SoundParameters p;
    p.waveform = ListIndex(row.waveform);
    p.pitchMode = ListIndex(PitchMode::Noise);
    p.envelope = ListIndex(Envelope::Cos);
    std::int64_t fallbacks = 0;
    ExpectSameBytes(p, 3000, {1.0, &fallbacks});
    EXPECT_EQ(fallbacks, 3001) << row.listText;
  }
}

// With the real margin recomputation is rare: the kernel's bound is tight.
TEST(FastRenderFallback, IsRareAtTheRealMargin) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Water);
  std::int64_t fallbacks = 0;
  ExpectSameBytes(p, 44099, {detail::kCertifyMargin, &fallbacks});
  EXPECT_LT(fallbacks, 10);
}

// "Noise" draws once per sample, in order, and never twice for a sample.
TEST(FastRender, NoiseDrawsOncePerSample) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Noise);
  p.resonance = true;
  p.envelope = ListIndex(Envelope::Cos);
  SeedProcessNoise(77);
  RenderSamples(p, 5000);
  NoiseGenerator expected(77);
  for (int k = 0; k < 5001; ++k) expected.Next();
  EXPECT_EQ(ProcessNoise().Next(), expected.Next());
}

// A waveform that draws noise draws once per sample, in order, and never
// twice for a sample, from the generator it is given; the others draw
// nothing.
TEST(FastRender, NoiseDrawsOncePerSampleFromItsGenerator) {
  for (const WaveformRow& row : detail::kWaveformRows) {
    SoundParameters p;
    p.waveform = ListIndex(row.waveform);
    p.resonance = true;
    p.envelope = ListIndex(Envelope::Cos);
    const NoiseGenerator processBefore = ProcessNoise();
    NoiseGenerator noise(77);
    RenderSamples(p, 5000, noise);
    NoiseGenerator expected(77);
    for (int k = 0; row.drawsNoise && k < 5001; ++k) expected.Next();
    EXPECT_EQ(noise.Next(), expected.Next()) << row.listText;
    NoiseGenerator processAfter = ProcessNoise();
    EXPECT_EQ(processAfter.Next(), NoiseGenerator(processBefore).Next()) << row.listText;
  }
}

// "Noise" renders on many threads at once, each with its own generator,
// give what each gives alone.
TEST(FastRender, NoiseRendersInParallelWithTheirOwnGenerators) {
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Noise);
  p.envelope = ListIndex(Envelope::FadeOut);
  constexpr int kRenders = 32;
  std::vector<SampleBuffer> alone;
  for (int k = 0; k < kRenders; ++k) {
    NoiseGenerator noise(static_cast<std::uint64_t>(k));
    alone.push_back(RenderSamples(p, 20000, noise));
  }
  std::vector<SampleBuffer> together(kRenders);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int k = t; k < kRenders; k += 8) {
        NoiseGenerator noise(static_cast<std::uint64_t>(k));
        together[static_cast<std::size_t>(k)] = RenderSamples(p, 20000, noise);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < kRenders; ++k) EXPECT_EQ(together[k], alone[k]) << k;
  EXPECT_NE(alone[0], alone[1]);
}

// The batch renderer may render in parallel: threads sharing and racing to
// build the same tables, and others evicting them, all get the exact bytes.
TEST(FastRender, ParallelRendersShareTheCache) {
  detail::ClearTableCache();
  std::vector<SoundParameters> settings;
  for (const WaveformRow& row : detail::kWaveformRows) {
    if (!row.rest) continue;
    SoundParameters p;
    p.waveform = ListIndex(row.waveform);
    p.envelope = ListIndex(Envelope::Cos);
    p.pitchMode = static_cast<std::int16_t>(p.waveform % kPitchModeCount);
    p.waveVariation = true;
    settings.push_back(p);
  }
  const std::int32_t sizes[] = {11024, 22049, 44099};
  std::vector<SampleBuffer> expected;
  for (std::int32_t n : sizes) {
    for (const SoundParameters& p : settings) {
      NoiseGenerator noise;
      expected.push_back(RenderReference(p, n, noise));
    }
  }
  detail::ClearTableCache();
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t s = 0; s < 3; ++s) {
          const std::size_t size = (s + static_cast<std::size_t>(k)) % 3;
          for (std::size_t q = 0; q < settings.size(); ++q) {
            if (RenderSamples(settings[q], sizes[size]) != expected[size * settings.size() + q]) ++mismatches[k];
          }
        }
        if (k == 0) detail::ClearTableCache();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

// Each variant, forced, against the baseline on one random grid of
// settings and lengths, cold and warm: the bytes of every copy of the
// kernels and block stages are the same. A variant the CPU lacks is skipped.
class EveryVariant : public testing::TestWithParam<SineVariant> {};

TEST_P(EveryVariant, GivesTheBaselineBytesOnARandomGrid) {
  const SineVariant variant = GetParam();
  if (!detail::SineVariantSupported(variant)) GTEST_SKIP() << VariantName(variant) << " is not available on this CPU";
  std::mt19937_64 rng(20270104);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  for (int k = 0; k < 400; ++k) {
    SoundParameters p;
    p.waveform = static_cast<std::int16_t>(pick(0, kWaveformCount - 1));
    p.envelope = static_cast<std::int16_t>(pick(0, kEnvelopeCount - 1));
    p.pitchMode = static_cast<std::int16_t>(pick(0, kPitchModeCount - 1));
    const int switches = pick(0, 31);
    p.waveVariation = switches & 1;
    p.bigChange = switches & 2;
    p.bpo = switches & 4;
    p.vcf = switches & 8;
    p.resonance = switches & 16;
    p.pitch = static_cast<std::int16_t>(pick(70, 210));
    p.vcfLevel = static_cast<std::int16_t>(pick(1, 500));
    const std::int32_t n = pick(1, 3) == 1 ? pick(1, 300000) : pick(1, 48000);
    const std::uint64_t seed = rng();
    SampleBuffer want;
    {
      const ScopedSineVariant forced(SineVariant::Baseline);
      NoiseGenerator noise(seed);
      want = RenderSamples(p, n, noise);
    }
    const ScopedSineVariant forced(variant);
    for (const char* temperature : {"cold", "warm"}) {
      if (temperature[0] == 'c') detail::ClearTableCache();
      NoiseGenerator noise(seed);
      ASSERT_EQ(RenderSamples(p, n, noise), want) << temperature << " " << Name(Case{p, n});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, EveryVariant,
                         testing::Values(SineVariant::Baseline, SineVariant::Avx2, SineVariant::Avx512),
                         [](const testing::TestParamInfo<SineVariant>& row) { return std::string(VariantName(row.param)); });

}  // namespace
}  // namespace kivora::render
