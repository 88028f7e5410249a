// libkivora-export over kivora-render's own export code (sound_export.cpp):
// a sound is taken through its public recipe line, so this library needs
// nothing of libkivora but its API.
#include "kivora/kivora_export.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "options.h"
#include "guarded.h"
#include "recipe/errors.h"
#include "recipe/recipe.h"
#include "render/noise.h"
#include "sound/errors.h"
#include "sound/sound_plan.h"
#include "sound/wave_format.h"
#include "sound_export.h"

namespace {

namespace cli = kivora::cli;
namespace recipe = kivora::recipe;
namespace render = kivora::render;
namespace sound = kivora::sound;

const std::string kTemplateName = "'wav.wav'";

using kivora::api::Guarded;
using kivora::api::PutError;

// Lets unique_ptr release text that libkivora allocated through that library's own kivora_free.
struct Free {
  void operator()(void* p) const noexcept { kivora_free(p); }
};

// The sound as kivora-render would read it back from its --describe line.
recipe::Recipe RecipeOf(const kivora_sound* made) {
  // Both exports reject a null sound before coming here, so a null line means that formatting or
  // allocating failed. It is reported as KIVORA_E_MEMORY, since the API gives no finer cause.
  const std::unique_ptr<char, Free> line(kivora_sound_recipe(made));
  if (!line) throw std::bad_alloc();
  return recipe::ParseRecipe(std::string_view(line.get()));
}

// A single sound's run, as `kivora-render RECIPE -o -` sets it up.
cli::RenderOptions RunOf(const recipe::Recipe& parsed) {
  cli::RenderOptions options;
  options.recipe = parsed;
  options.output = "-";
  // The container is copied out of the recipe into the options, where the export code looks for
  // it; a recipe that names none gets WAV.
  options.container = parsed.container.value_or(recipe::Container::Wav);
  return options;
}

// Follows the same rule as the main library, where null means the default format, and gets that
// default through the public API.
sound::SoundPlan PlanOf(const kivora_format* format) {
  const kivora_format chosen = format != nullptr ? *format : kivora_format_default();
  const sound::WaveFormat record{chosen.format_tag,  chosen.channels,        chosen.sample_rate, chosen.avg_bytes_per_sec,
                                 chosen.block_align, chosen.bits_per_sample, 0,                  0};
  return sound::PlanSound(record, chosen.data_length, kTemplateName);
}

// Chooses the generator as NoiseOf does in kivora.cpp. The two must stay alike, or an export would
// start from other noise than kivora_render_samples does for the same sound.
render::SampleBuffer SamplesOf(const recipe::Recipe& parsed, const sound::SoundPlan& plan) {
  render::NoiseGenerator noise = parsed.seed ? render::NoiseGenerator(*parsed.seed) : render::NoiseGenerator();
  return sound::RenderSound(plan, parsed.params, noise);
}

// Unlike its namesake in kivora.cpp it reports no count, so callers set the size themselves after
// success. The block comes from malloc because callers release it with kivora_free.
template <typename T>
int HandOver(const std::vector<T>& values, T** out) {
  void* copy = std::malloc(std::max<std::size_t>(values.size() * sizeof(T), 1));
  if (copy == nullptr) return KIVORA_E_MEMORY;
  if (!values.empty()) std::memcpy(copy, values.data(), values.size() * sizeof(T));
  *out = static_cast<T*>(copy);
  return KIVORA_OK;
}

}  // namespace

extern "C" {

int kivora_export_file(const kivora_sound* made, const kivora_format* format, void** bytes, size_t* size, char* error,
                       size_t error_size) {
  if (bytes != nullptr) *bytes = nullptr;
  if (size != nullptr) *size = 0;
  if (made == nullptr || bytes == nullptr || size == nullptr) {
    PutError(error, error_size, "kivora_export_file: sound, bytes and size must not be NULL");
    return KIVORA_E_ARGUMENT;
  }
  return Guarded(error, error_size, [&] {
    const cli::RenderOptions options = RunOf(RecipeOf(made));
    // What can be written depends on the installed libsndfile, so this is asked at run time and
    // before any rendering. Guarded turns the UsageError into KIVORA_E_RECIPE with this message.
    if (!cli::SndFileWrites(options.container)) {
      throw recipe::UsageError("--container " + std::string(recipe::InfoOf(options.container).name) +
                               ": the installed libsndfile does not write " +
                               std::string(recipe::InfoOf(options.container).title));
    }
    const sound::SoundPlan plan = PlanOf(format);
    // Placed before SamplesOf, so a combination it refuses costs no render.
    cli::CheckContainerHoldsTemplate(plan, options);
    // The stream name kivora-render gives one sound: its recipe line.
    const std::vector<std::uint8_t> file = cli::EncodeSound(plan, SamplesOf(options.recipe, plan), options, nullptr,
                                                            recipe::FormatRecipe(options.recipe));
    std::uint8_t* out = nullptr;
    const int code = HandOver(file, &out);
    // Pointer and size are set together, so after a failed copy the caller still sees null and 0.
    if (code == KIVORA_OK) {
      *bytes = out;
      *size = file.size();
    }
    return code;
  });
}

int kivora_export_float(const kivora_sound* made, uint32_t rate, uint16_t channels, float** samples, size_t* frames) {
  if (samples != nullptr) *samples = nullptr;
  if (frames != nullptr) *frames = 0;
  // Both ends are allowed: 8000 and 192000 pass, as do 1 and 8 channels. The lower channel bound
  // also keeps the division below from being by zero.
  if (made == nullptr || samples == nullptr || frames == nullptr || channels < 1 || channels > 8 || rate < 8000 ||
      rate > 192000) {
    return KIVORA_E_ARGUMENT;
  }
  return Guarded(nullptr, 0, [&] {
    // As kivora-render converts a sound to RATE,32f,CHANNELS: --gain, the
    // resampler, the finish and --norm, each channel the same.
    cli::RenderOptions options = RunOf(RecipeOf(made));
    // Replaces whatever format the recipe named, because the caller's rate and channels decide
    // here. The cast loses nothing, as the rate is at most 192000.
    options.recipe.format = recipe::OutputFormat{static_cast<int>(rate), 32, true, channels};
    // The floats go back without a file around them, so the recipe's own container choice is set
    // aside.
    options.container = recipe::Container::Wav;
    const sound::SoundPlan plan = PlanOf(nullptr);
    // ConvertedFrames needs a report to write to; its contents are not passed on.
    cli::ExportReport report;
    cli::Frames converted = cli::ConvertedFrames(plan, SamplesOf(options.recipe, plan), options, report);
    std::vector<float> interleaved = std::move(converted.floats);
    // The floats are interleaved and the resampler may change their number, so frames are counted
    // from the result: 96000 floats in 2 channels are 48000 frames.
    const std::size_t frameCount = interleaved.size() / channels;
    const int code = HandOver(interleaved, samples);
    if (code == KIVORA_OK) *frames = frameCount;
    return code;
  });
}

}  // extern "C"
