// The render's maths against the C library's, in ns per value, on the
// arguments the render passes: one call at a time (scalar) and a block of
// 4096 through the block forms, in each variant.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/math/math.h"
#include "render/math/variant.h"

namespace {

namespace km = kivora::render::math;
using km::detail::Variant;

// Values handled per iteration by every benchmark here, scalar or block, so their item rates
// compare directly.
constexpr std::size_t kValues = 4096;

// Phases up to 300001 * 1.1 / 70 * 22, as the sine waveforms use them.
std::vector<double> Phases() {
  // The fixed seed gives each call the same phases, so the library, scalar and block runs are
  // timed on identical arguments.
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> d(0, 1e5);
  std::vector<double> x(kValues);
  for (double& v : x) v = d(rng);
  return x;
}
// Ramps in [1, 6] and r + 1.
std::vector<double> Ramps(double offset) {
  std::vector<double> x(kValues);
  // The end of the range is not reached: with offset 0 the last value is 1 + 4095 * 5 / 4096,
  // about 5.9988.
  for (std::size_t k = 0; k < kValues; ++k) x[k] = 1 + static_cast<double>(k) * (5.0 / kValues) + offset;
  return x;
}

enum class Fn { Sin, Cos, Log, PowR7, Pow2R };

// The default serves both powers: the ramp is the base for PowR7 and the exponent for Pow2R.
std::vector<double> ArgumentsOf(Fn f) {
  switch (f) {
    case Fn::Sin:
    case Fn::Cos:
      return Phases();
    case Fn::Log:
      return Ramps(1);
    default:
      return Ramps(0);
  }
}

// Call is a template parameter, so the lambda can be inlined and no indirect call is timed with
// the function.
template <class Call>
void Scalar(benchmark::State& state, Fn f, Call call) {
  const std::vector<double> x = ArgumentsOf(f);
  for (auto _ : state) {
    for (double v : x) benchmark::DoNotOptimize(call(v));
  }
  // 1000 iterations count as 4,096,000 items; the inverse of the item rate is the time per value.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}

void Ours(benchmark::State& state, Fn f) {
  switch (f) {
    case Fn::Sin:
      return Scalar(state, f, [](double v) { return km::Sin(v); });
    case Fn::Cos:
      return Scalar(state, f, [](double v) { return km::Cos(v); });
    case Fn::Log:
      return Scalar(state, f, [](double v) { return km::Log(v); });
    case Fn::PowR7:
      return Scalar(state, f, [](double v) { return km::Pow(v, 7.0); });
    case Fn::Pow2R:
      return Scalar(state, f, [](double v) { return km::Pow(2.0, v); });
  }
}

void Library(benchmark::State& state, Fn f) {
  // Through volatile exponents, so that the compiler keeps the calls.
  volatile double seven = 7.0, two = 2.0;
  switch (f) {
    case Fn::Sin:
      return Scalar(state, f, [](double v) { return std::sin(v); });
    case Fn::Cos:
      return Scalar(state, f, [](double v) { return std::cos(v); });
    case Fn::Log:
      return Scalar(state, f, [](double v) { return std::log(v); });
    case Fn::PowR7:
      // Capturing the local by reference holds because Scalar finishes its loop before Library
      // returns.
      return Scalar(state, f, [&](double v) { return std::pow(v, seven); });
    case Fn::Pow2R:
      return Scalar(state, f, [&](double v) { return std::pow(two, v); });
  }
}

void Block(benchmark::State& state, Fn f, Variant variant) {
  // Checked before the variant is forced; returning here skips the timing loop, so this entry
  // reports an error while the others still run.
  if (!km::detail::VariantSupported(variant)) {
    state.SkipWithError("variant not supported here");
    return;
  }
  // Needs a name: a temporary would be destroyed at the end of this statement, before the loop
  // runs.
  const km::detail::ScopedVariant forced(variant);
  const std::vector<double> x = ArgumentsOf(f);
  std::vector<double> out(kValues);
  for (auto _ : state) {
    // Choosing inside the loop costs one switch per 4096 values, little beside the block call.
    switch (f) {
      case Fn::Sin:
        km::Sin(x.data(), out.data(), kValues);
        break;
      case Fn::Cos:
        km::Cos(x.data(), out.data(), kValues);
        break;
      case Fn::Log:
        km::Log(x.data(), out.data(), kValues);
        break;
      case Fn::PowR7:
        km::Pow(x.data(), 7.0, out.data(), kValues);
        break;
      case Fn::Pow2R:
        km::Pow(2.0, x.data(), out.data(), kValues);
        break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}

const struct {
  const char* name;
  Fn f;
} kFunctions[] = {{"Sin", Fn::Sin}, {"Cos", Fn::Cos}, {"Log", Fn::Log}, {"Pow_r_7", Fn::PowR7}, {"Pow_2_r", Fn::Pow2R}};

// Runs during static initialization, so all 20 benchmarks (5 functions, 4 forms each) are
// registered before main starts. It reads kFunctions, which therefore has to stay defined above
// it.
const int kRegistered = [] {
  for (const auto& fn : kFunctions) {
    const std::string name = fn.name;
    benchmark::RegisterBenchmark(("BM_Math/" + name + "/libm").c_str(), Library, fn.f);
    benchmark::RegisterBenchmark(("BM_Math/" + name + "/scalar").c_str(), Ours, fn.f);
    benchmark::RegisterBenchmark(("BM_Math/" + name + "/block/baseline").c_str(), Block, fn.f, Variant::Baseline);
    benchmark::RegisterBenchmark(("BM_Math/" + name + "/block/avx2").c_str(), Block, fn.f, Variant::Avx2);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
