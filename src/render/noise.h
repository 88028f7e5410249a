// The generator the "Noise" waveform draws from: one single-precision value
// in [0, 1) per sample. A render takes the generator it draws from as an
// argument. The window keeps one for the whole process (ProcessNoise), never
// seeded, its state carried from one render to the next: the documented
// exception to "no global mutable state", touched only by the window's
// renders on its one thread. The batch renderer gives each sound its own.
#pragma once

#include <cstdint>

namespace kivora::render {

class NoiseGenerator {
 public:
  // The state a process starts from when nobody seeds it.
  NoiseGenerator() noexcept;
  explicit NoiseGenerator(std::uint64_t seed) noexcept;
  // Uniform in [0, 1), 24 random bits.
  float Next() noexcept;

 private:
  std::uint64_t state_[4];
};

NoiseGenerator& ProcessNoise() noexcept;
void SeedProcessNoise(std::uint64_t seed) noexcept;

}  // namespace kivora::render
