// Fills an engine's float buffer with a template's sound and ten noise
// variations of it, then prints each one's peak: float_buffer [RECIPE]
#include <kivora/kivora.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  try {
    const kivora::Sound base(argc > 1 ? argv[1] : "--template Command10");
    std::vector<float> mix;  // what a game's mixer would take, stereo
    for (std::uint64_t seed = 0; seed <= 10; ++seed) {
      const kivora::Buffer<float> samples = (seed == 0 ? base.WithSeed(0) : base.Mutate(seed)).Float(11025, 2);
      float peak = 0.0f;
      for (const float x : samples.view()) peak = std::max(peak, std::fabs(x));
      mix.insert(mix.end(), samples.view().begin(), samples.view().end());
      std::printf("%2u: peak %.3f\n", static_cast<unsigned>(seed), peak);
    }
    std::printf("%zu frames\n", mix.size() / 2);
  } catch (const kivora::Error& error) {
    std::fprintf(stderr, "float_buffer: %s\n", error.what());
    return 1;
  }
  return 0;
}
