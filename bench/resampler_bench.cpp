// The browser module's resampler on one second of the bundled template's
// sound (11025 frames), to the rates Web Audio contexts run at. Rates whose
// frames fall on few fractions of an input sample take kernel rows made
// once; 44101 Hz has no short period and makes a row per frame. Goal: a
// second at 48000 Hz in well under the 16 ms of a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/resampler.h"

namespace {

std::vector<float> Sound() {
  // A square-edged tone, as the 8-bit sounds are.
  std::vector<float> sound(11025);
  for (std::size_t k = 0; k < sound.size(); ++k) sound[k] = (k / 17) % 2 == 0 ? 0.5f : -0.5f;
  return sound;
}

void BM_Resample(benchmark::State& state) {
  const std::vector<float> sound = Sound();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    std::vector<float> out = kivora::sound::Resample(sound, 11025, rate);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rate);
}
BENCHMARK(BM_Resample)->Arg(8000)->Arg(22050)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Arg(44101)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
