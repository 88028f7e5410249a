// The one random generator of the process, drawn from by the "Noise"
// waveform only: one single-precision value in [0, 1) per sample, its state
// carried from one render to the next. The program never seeds it (it starts
// from a fixed state); the batch renderer may, to make a sound reproducible.
// This is the documented exception to "no global mutable state"; it is
// touched only by renders, and the batch renderer, which renders on many
// threads, lets one "Noise" render at a time draw from it.
#pragma once

#include <cstdint>

namespace kivora::render {

class NoiseGenerator {
 public:
  explicit NoiseGenerator(std::uint64_t seed);
  // Uniform in [0, 1), 24 random bits.
  float Next() noexcept;

 private:
  std::uint64_t state_[4];
};

NoiseGenerator& ProcessNoise() noexcept;
void SeedProcessNoise(std::uint64_t seed) noexcept;

}  // namespace kivora::render
