/*
 * Draws random or mutated sounds again until one is heard, or is unlike those heard before. Both
 * loops take their seeds from RedrawSeed, render with one fixed noise seed and return the first
 * draw when all attempts fail. DistinctMutations remembers prints, so what Next returns depends on
 * the calls before it.
 */
#include "render/audible.h"

#include <algorithm>

#include "render/noise.h"
#include "render/render.h"
#include "render/split_mix64.h"
#include "render/variation.h"

namespace kivora::render {

namespace {

constexpr std::uint64_t kRedrawStream = 0x5245445241575321ULL;  // "REDRAWS!"
constexpr std::uint64_t kPrintNoiseSeed = 0x5052494E544E4F49ULL;  // "PRINTNOI"

}  // namespace

std::uint64_t RedrawSeed(std::uint64_t seed, std::uint32_t attempt) noexcept {
  if (attempt == 0) return seed;
  return SplitMix64::Mix(seed ^ kRedrawStream) + attempt * SplitMix64::kGamma;
}

// No samples, or just one, count as silent, as no two neighbours differ.
bool IsSilent(std::span<const std::uint8_t> samples) noexcept {
  return std::adjacent_find(samples.begin(), samples.end(), std::not_equal_to<>()) == samples.end();
}

SoundPrint PrintOf(const SoundParameters& params, std::int32_t n) {
  NoiseGenerator noise(kPrintNoiseSeed);
  const SampleBuffer samples = RenderSamples(params, n, noise);
  // Two FNV-style lanes of 64 bits with different primes and starts.
  SoundPrint print{0xCBF29CE484222325ULL, 0x84222325CBF29CE4ULL};
  for (const std::uint8_t byte : samples) {
    print.high = (print.high ^ byte) * 0x100000001B3ULL;
    print.low = (print.low ^ byte) * 0x1000000016FULL + 0x9E3779B97F4A7C15ULL;
  }
  return print;
}

SoundParameters AudibleRandomParameters(std::uint64_t seed, std::int32_t n,
                                        const std::function<SoundParameters(SoundParameters)>& finish) {
  const SoundParameters first = finish(RandomParameters(seed));
  for (std::uint32_t attempt = 0; attempt < kMaxRedraws; ++attempt) {
    const SoundParameters params = attempt == 0 ? first : finish(RandomParameters(RedrawSeed(seed, attempt)));
    // Made anew for each attempt, so every render starts from the same noise.
    NoiseGenerator noise(kPrintNoiseSeed);
    if (!IsSilent(RenderSamples(params, n, noise))) return params;
  }
  return first;
}

DistinctMutations::DistinctMutations(const SoundParameters& base, std::int32_t n) : base_(base), n_(n) {
  // The base goes in first, so a mutation that renders like it is drawn again.
  heard_.insert(PrintOf(base, n));
}

SoundParameters DistinctMutations::Next(std::uint64_t seed) {
  const SoundParameters first = MutateParameters(base_, seed);
  for (std::uint32_t attempt = 0; attempt < kMaxRedraws; ++attempt) {
    const SoundParameters params = attempt == 0 ? first : MutateParameters(base_, RedrawSeed(seed, attempt));
    // insert reports false for a print already held, so one call both tests and records.
    if (heard_.insert(PrintOf(params, n_)).second) return params;
  }
  return first;
}

}  // namespace kivora::render
