// Render speed at one second of 11025 and 44100 samples: the product
// (BM_RenderSamples) against the single-sample reference stages
// (BM_RenderReference), for every waveform at its defaults and for the two
// heaviest settings; warm (the same N again, its tables built) and cold (a
// new N every iteration, so every table is built during the render). Also
// the fast glides and the phase sine per value, and the decimal round trip
// alone.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "render/catalog.h"
#include "render/detail/fast_glides.h"
#include "render/detail/fast_sine.h"
#include "render/numeric.h"
#include "render/reference.h"
#include "render/render.h"

namespace {

using kivora::render::SoundParameters;

struct Setting {
  std::string name;
  SoundParameters params;
};

// Waveform k at its defaults, then "Water" and "チュイーン(?)" with envelope
// "Cos", pitch mode "ノイズ", 波形変動 and Resonance, at two VCF levels.
std::vector<Setting> Settings() {
  std::vector<Setting> all;
  for (int w = 0; w < kivora::render::kWaveformCount; ++w) {
    SoundParameters p;
    p.waveform = static_cast<std::int16_t>(w);
    all.push_back({std::string(kivora::render::kWaveformNames[w]), p});
  }
  using kivora::render::Waveform;
  for (Waveform w : {Waveform::Water, Waveform::Chuin}) {
    SoundParameters p;
    p.waveform = ListIndex(w);
    p.envelope = ListIndex(kivora::render::Envelope::Cos);
    p.pitchMode = ListIndex(kivora::render::PitchMode::Noise);
    p.waveVariation = true;
    p.resonance = true;
    const std::string name(kivora::render::kWaveformNames[static_cast<std::size_t>(p.waveform)]);
    all.push_back({name + " heavy", p});
    // At the default C = 50 the resonance silences every sample of these;
    // at C = 90 (silence above f = 1.2) every sample is heard.
    p.vcfLevel = 90;
    all.push_back({name + " heavy, C 90", p});
  }
  return all;
}

enum class Temperature { Warm, Cold };

void BM_RenderSamples(benchmark::State& state, SoundParameters p, std::int32_t samples, Temperature temperature) {
  std::int32_t n = samples - 1;
  kivora::render::RenderSamples(p, n);  // builds the tables the warm case reads
  std::int32_t fresh = 0;
  for (auto _ : state) {
    // Cold: 512 upper bounds in turn, far more than the cache keeps.
    if (temperature == Temperature::Cold) n = samples - 1 - (fresh++ % 512);
    auto buffer = kivora::render::RenderSamples(p, n);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * samples);
}

void BM_RenderSamplesBaseline(benchmark::State& state, SoundParameters p, std::int32_t samples) {
  using namespace kivora::render::detail;
  const ScopedSineVariant forced(SineVariant::Baseline);
  BM_RenderSamples(state, p, samples, Temperature::Warm);
}

void BM_RenderReference(benchmark::State& state, SoundParameters p, std::int32_t samples) {
  kivora::render::NoiseGenerator noise;
  for (auto _ : state) {
    auto buffer = kivora::render::RenderReference(p, samples - 1, noise);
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

// A glide's fast values over the ramp of one second at 44100 Hz, as a cold
// render fills a rest's table, against the phase's sine on the same count.
std::vector<double> Ramp44100() {
  std::vector<double> r(44100);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = 1 + static_cast<double>(i) * (5.0 / 44099);
  return r;
}

void BM_FastGlide(benchmark::State& state, kivora::render::detail::GlideArgument argument) {
  const std::vector<double> r = Ramp44100();
  std::vector<double> out(r.size());
  for (auto _ : state) {
    kivora::render::detail::FastGlideBlock(argument, r.data(), out.data(), static_cast<int>(r.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.size()));
}

void BM_SineBlock(benchmark::State& state) {
  std::vector<double> a = Ramp44100();
  for (double& x : a) x *= 1000;
  std::vector<double> out(a.size());
  for (auto _ : state) {
    kivora::render::detail::SineBlock(a.data(), out.data(), static_cast<int>(a.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}

BENCHMARK_CAPTURE(BM_FastGlide, two_pow_r, kivora::render::detail::GlideArgument::TwoPowR);
BENCHMARK_CAPTURE(BM_FastGlide, r_squared, kivora::render::detail::GlideArgument::RSquared);
BENCHMARK_CAPTURE(BM_FastGlide, r_seventh, kivora::render::detail::GlideArgument::RSeventh);
BENCHMARK_CAPTURE(BM_FastGlide, ln_glide, kivora::render::detail::GlideArgument::LnGlide);
BENCHMARK(BM_SineBlock);
BENCHMARK(BM_DecimalRoundTrip);
BENCHMARK(BM_DecimalRoundTripText);

const bool registered = [] {
  for (std::int32_t samples : {11025, 44100}) {
    for (const Setting& s : Settings()) {
      const std::string suffix = "/" + s.name + "/" + std::to_string(samples);
      benchmark::RegisterBenchmark(("BM_RenderReference" + suffix).c_str(), BM_RenderReference, s.params, samples)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_RenderSamples" + suffix + "/warm").c_str(), BM_RenderSamples, s.params,
                                   samples, Temperature::Warm)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_RenderSamples" + suffix + "/cold").c_str(), BM_RenderSamples, s.params,
                                   samples, Temperature::Cold)
          ->Unit(benchmark::kMillisecond);
      const kivora::render::Waveform w = WaveformOf(s.params);
      if (w == kivora::render::Waveform::Square || w == kivora::render::Waveform::Water) {
        benchmark::RegisterBenchmark(("BM_RenderSamples" + suffix + "/warm/baseline").c_str(),
                                     BM_RenderSamplesBaseline, s.params, samples)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
