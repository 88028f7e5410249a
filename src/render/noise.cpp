#include "render/noise.h"

#include "render/split_mix64.h"

namespace kivora::render {

namespace {

std::uint64_t Rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

// The start state when nobody seeds the generator.
constexpr std::uint64_t kDefaultSeed = 0x4B49564F52410102ULL;

}  // namespace

NoiseGenerator::NoiseGenerator() noexcept : NoiseGenerator(kDefaultSeed) {}

// xoshiro256**: 256 bits of state, period 2^256 - 1, passes BigCrush.
NoiseGenerator::NoiseGenerator(std::uint64_t seed) noexcept {
  SplitMix64 words(seed);
  for (std::uint64_t& word : state_) word = words.Next();
}

float NoiseGenerator::Next() noexcept {
  const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  // The top 24 bits, exactly representable as a float in [0, 1).
  return static_cast<float>(result >> 40) * 0x1.0p-24f;
}

namespace {
NoiseGenerator processNoise;
}  // namespace

NoiseGenerator& ProcessNoise() noexcept { return processNoise; }

void SeedProcessNoise(std::uint64_t seed) noexcept { processNoise = NoiseGenerator(seed); }

}  // namespace kivora::render
