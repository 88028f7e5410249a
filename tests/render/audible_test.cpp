/*
 * Checks that random and mutated sounds are worth hearing: random draws must not render to
 * silence, and mutations in one batch must not repeat a sound. The tests render the parameters
 * they get back and compare them with the plain draw of the same seed, so that a redraw happens
 * only where it is needed.
 */
#include "render/audible.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "render/catalog.h"
#include "render/noise.h"
#include "render/render.h"
#include "render/variation.h"

namespace kivora::render {
namespace {

constexpr std::int32_t kN = 11024;  // the bundled template's N

TEST(IsSilent, OneLevelThroughout) {
  struct Case {
    std::vector<std::uint8_t> samples;
    bool silent;
  };
  // Silence means no change in level, not the midpoint 128: a run of zeros counts, and so do a
  // single sample and an empty buffer.
  for (const Case& c : {Case{{128, 128, 128}, true}, Case{{0, 0}, true}, Case{{7}, true}, Case{{}, true},
                        Case{{128, 128, 129}, false}, Case{{255, 128}, false}}) {
    EXPECT_EQ(IsSilent(c.samples), c.silent) << c.samples.size();
  }
}

TEST(RedrawSeed, TheFirstAttemptIsTheSeed) {
  EXPECT_EQ(RedrawSeed(9, 0), 9u);
  std::set<std::uint64_t> seeds;
  for (std::uint32_t a = 0; a < kMaxRedraws; ++a) seeds.insert(RedrawSeed(9, a));
  // A repeated seed would only draw the same silent sound again, so all the attempts must differ.
  EXPECT_EQ(seeds.size(), kMaxRedraws);
}

// Stands in for the step that applies the caller's options, leaving the draw as it is.
SoundParameters Unchanged(SoundParameters p) { return p; }

TEST(AudibleRandomParameters, NeverSilentAndKeepsEveryHeardDraw) {
  int redrawn = 0;
  for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
    const SoundParameters drawn = AudibleRandomParameters(seed, kN, Unchanged);
    NoiseGenerator noise(seed);
    ASSERT_FALSE(IsSilent(RenderSamples(drawn, kN, noise))) << seed;
    // Rendering can advance the generator, so the second render starts from a fresh one with the
    // same seed.
    NoiseGenerator plainNoise(seed);
    const SoundParameters plain = RandomParameters(seed);
    if (IsSilent(RenderSamples(plain, kN, plainNoise))) {
      ++redrawn;
    } else {
      ASSERT_EQ(drawn, plain) << seed;
    }
  }
  EXPECT_GT(redrawn, 0);  // seeds 1..1000 hold silent plain draws
}

TEST(AudibleRandomParameters, SilenceByTheOptionsGivenIsRedrawnToo) {
  // The options given win over the draw: with resonance forced on at C = 1,
  // only a draw whose pitch factor stays at or below 0.01 (the VCF cap, or
  // 大変化 without b.po) is heard.
  const auto finish = [](SoundParameters p) {
    p.resonance = true;
    p.vcfLevel = 1;
    return p;
  };
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    const SoundParameters drawn = AudibleRandomParameters(seed, kN, finish);
    // The forced options must still be there after a redraw; an audible sound that dropped them
    // would be no answer.
    ASSERT_TRUE(drawn.resonance);
    ASSERT_EQ(drawn.vcfLevel, 1);
    NoiseGenerator noise(seed);
    EXPECT_FALSE(IsSilent(RenderSamples(drawn, kN, noise))) << seed;
  }
}

TEST(DistinctMutations, EveryFileOfABatchSoundsNewForEveryTemplate) {
  for (const SoundTemplate& t : kSoundTemplates) {
    SoundParameters base;
    ApplySoundTemplate(t, base);
    DistinctMutations mutations(base, kN);
    // The template's own print goes in first, so a mutation that sounds just like its template
    // fails as a duplicate too.
    std::set<SoundPrint> heard{PrintOf(base, kN)};
    for (std::uint64_t seed = 9; seed < 9 + 12; ++seed) {
      const SoundParameters p = mutations.Next(seed);
      ASSERT_TRUE(heard.insert(PrintOf(p, kN)).second) << t.caption << " seed " << seed;
    }
  }
}

TEST(DistinctMutations, APlainDrawThatSoundsNewIsKept) {
  SoundParameters base;  // "Square", fixed pitch: every setting but b.po and C is heard
  DistinctMutations mutations(base, kN);
  int kept = 0;
  for (std::uint64_t seed = 100; seed < 140; ++seed) {
    const SoundParameters plain = MutateParameters(base, seed);
    const SoundParameters p = mutations.Next(seed);
    if (p == plain) ++kept;
  }
  // Not all 40 need to survive, since a draw that changes only unheard settings sounds like the
  // base and is replaced.
  EXPECT_GT(kept, 20);
}

}  // namespace
}  // namespace kivora::render
