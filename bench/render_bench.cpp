// Render speed per waveform at one second of 11025 and 44100 samples, and the
// decimal round trip alone.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "render/catalog.h"
#include "render/numeric.h"
#include "render/render.h"

namespace {

using kivora::render::SoundParameters;

void BM_RenderSamples(benchmark::State& state, int waveform, std::int32_t samples) {
  SoundParameters p;
  p.waveform = static_cast<std::int16_t>(waveform);
  for (auto _ : state) {
    auto buffer = kivora::render::RenderSamples(p, samples - 1);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * samples);
}

std::vector<double> RenderLikeSums() {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> d(-3.0, 4.0);
  std::vector<double> values(4096);
  for (double& v : values) v = d(rng);
  return values;
}

template <double (*RoundTrip)(double)>
void RoundTripLoop(benchmark::State& state) {
  const std::vector<double> values = RenderLikeSums();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundTrip(values[k]));
    k = (k + 1) & (values.size() - 1);
  }
}

void BM_DecimalRoundTrip(benchmark::State& state) { RoundTripLoop<kivora::render::DecimalRoundTrip>(state); }
void BM_DecimalRoundTripText(benchmark::State& state) {
  RoundTripLoop<kivora::render::DecimalRoundTripSlow>(state);
}

BENCHMARK(BM_DecimalRoundTrip);
BENCHMARK(BM_DecimalRoundTripText);

const bool registered = [] {
  for (std::int32_t samples : {11025, 44100}) {
    for (int w = 0; w < kivora::render::kWaveformCount; ++w) {
      const std::string name = "BM_RenderSamples/" + std::string(kivora::render::kWaveformNames[w]) + "/" +
                               std::to_string(samples);
      benchmark::RegisterBenchmark(name.c_str(), BM_RenderSamples, w, samples)->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
