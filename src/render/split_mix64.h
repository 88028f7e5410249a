// SplitMix64: a 64-bit counter through a strong mixing function. Small and
// fast, it seeds the noise generator, draws the batch renderer's random
// settings and makes temporary file names. Not for secrets.
#pragma once

#include <cstdint>

namespace kivora::render {

class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

  constexpr std::uint64_t Next() noexcept { return Mix(state_ += kGamma); }

  // The mixing function alone: each bit of z moves about half the result's.
  static constexpr std::uint64_t Mix(std::uint64_t z) noexcept {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // The step of the counter, 2^64 divided by the golden ratio.
  static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;

 private:
  std::uint64_t state_;
};

}  // namespace kivora::render
