// One call of the C API against kivora-render's own in-process road for the
// same sound: parse once, then the WAV file's bytes of each render. The
// library adds its checks, a copy into a malloc'd buffer and nothing else.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kivora/kivora.h"
#include "options.h"
#include "sound_output.h"
#include "sound_set.h"

namespace {

const char* const kRecipes[] = {"--template Command10", "--waveform Sine --vcf --resonance --pitch 140"};

void LibraryWav(benchmark::State& state) {
  kivora_sound* sound = nullptr;
  if (kivora_sound_parse(kRecipes[state.range(0)], &sound, nullptr, 0) != KIVORA_OK) state.SkipWithError("parse");
  const kivora_format format = kivora_format_default();
  for (auto _ : state) {
    void* wav = nullptr;
    std::size_t size = 0;
    if (kivora_render_wav(sound, &format, &wav, &size) != KIVORA_OK) state.SkipWithError("render");
    benchmark::DoNotOptimize(wav);
    kivora_free(wav);
  }
  kivora_sound_free(sound);
}

// What kivora-render RECIPE -o - does between parsing and writing.
void RenderInProcess(benchmark::State& state) {
  std::vector<std::string> words = {"-o", "-"};
  const std::string recipe = kRecipes[state.range(0)];
  for (std::size_t at = 0; at < recipe.size();) {
    const std::size_t end = std::min(recipe.find(' ', at), recipe.size());
    words.push_back(recipe.substr(at, end - at));
    at = end + 1;
  }
  const std::vector<std::string_view> args(words.begin(), words.end());
  const kivora::cli::Invocation invocation = kivora::cli::ParseArguments(args);
  const kivora::cli::RenderOptions& options = invocation.options;
  const std::vector<kivora::cli::SoundJob> jobs = kivora::cli::ExpandSounds(options, 0);
  const kivora::sound::SoundPlan plan = kivora::cli::PlanOutput(options);
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = kivora::cli::BuildOutput(plan, jobs.front(), options);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

BENCHMARK(LibraryWav)->Arg(0)->Arg(1);
BENCHMARK(RenderInProcess)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
