#include "render/noise.h"

namespace kivora::render {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) noexcept {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

// The start state when nobody seeds the generator.
constexpr std::uint64_t kDefaultSeed = 0x4B49564F52410102ULL;

}  // namespace

// xoshiro256**: 256 bits of state, period 2^256 - 1, passes BigCrush.
NoiseGenerator::NoiseGenerator(std::uint64_t seed) {
  for (std::uint64_t& word : state_) word = SplitMix64(seed);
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
NoiseGenerator processNoise{kDefaultSeed};
}  // namespace

NoiseGenerator& ProcessNoise() noexcept { return processNoise; }

void SeedProcessNoise(std::uint64_t seed) noexcept { processNoise = NoiseGenerator(seed); }

}  // namespace kivora::render
