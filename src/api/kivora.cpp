// The C API over the sound road: the recipe layer parses and prints, the
// sound layer plans, renders and writes, exactly as kivora-render and the
// window do. Every call catches its own exceptions; nothing but kivora_*
// leaves the library.
#include "kivora/kivora.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "guarded.h"
#include "recipe/errors.h"
#include "recipe/recipe.h"
#include "render/audible.h"
#include "render/noise.h"
#include "render/variation.h"
#include "sound/errors.h"
#include "sound/sound_plan.h"
#include "sound/wav_writer.h"
#include "sound/wave_format.h"
#include "sound/wave_template.h"

// Gives C callers opaque sound handles, each holding one recipe, and renders them on demand. Calls
// that make a sound end in a heap-allocated handle, which the caller releases with
// kivora_sound_free. Rendering calls turn a format into a plan, run the recipe's parameters
// through a noise generator made for that call, and copy the result into a block released with
// kivora_free. The handle keeps no rendered audio, so rendering leaves it unchanged. Output
// pointers for sounds and buffers are nulled before the work starts, so a failed call leaves
// nothing to release.
struct kivora_sound {
  kivora::recipe::Recipe recipe;
};

namespace {

namespace recipe = kivora::recipe;
namespace render = kivora::render;
namespace sound = kivora::sound;

// kivora_version reports the project's version while clients compile against the header's macros;
// the build stops here if the two drift apart.
static_assert(KIVORA_VERSION_MAJOR == KIVORA_PROJECT_VERSION_MAJOR && KIVORA_VERSION_MINOR == KIVORA_PROJECT_VERSION_MINOR &&
                  KIVORA_VERSION_PATCH == KIVORA_PROJECT_VERSION_PATCH,
              "kivora.h's version macros must follow the project's version");

// Messages name a template given as bytes as the window names its file.
const std::string kTemplateName = "'wav.wav'";

// The bundled wav.wav: one second of silence.
constexpr std::int32_t kDefaultDataLength = 11025;
constexpr std::int32_t kDefaultUpperBound = kDefaultDataLength - 1;  // its N

using kivora::api::Guarded;
using kivora::api::PutError;

// The data length has no place in the record, so it travels beside it to PlanSound. The two fields
// that kivora_format lacks are set to zero.
sound::WaveFormat RecordOf(const kivora_format& format) noexcept {
  return {format.format_tag,  format.channels,        format.sample_rate, format.avg_bytes_per_sec,
          format.block_align, format.bits_per_sample, 0,                  0};
}

kivora_format FormatOf(const sound::WaveFormat& record, std::int32_t dataLength) noexcept {
  return {record.formatTag,  record.channels,      record.samplesPerSec, record.avgBytesPerSec,
          record.blockAlign, record.bitsPerSample, dataLength};
}

// A null format selects the default one. Callers run this inside Guarded, so an exception from
// planning becomes an error code.
sound::SoundPlan PlanOf(const kivora_format* format) {
  const kivora_format chosen = format != nullptr ? *format : kivora_format_default();
  return sound::PlanSound(RecordOf(chosen), chosen.data_length, kTemplateName);
}

// A generator of this call's own: from the sound's seed, else from the state
// a fresh kivora-render starts from.
render::NoiseGenerator NoiseOf(const kivora_sound& made) noexcept {
  // The test is whether a seed is present, not its value, so seed 0 counts as a seed. No generator
  // state carries over from an earlier render.
  return made.recipe.seed ? render::NoiseGenerator(*made.recipe.seed) : render::NoiseGenerator();
}

// The B bytes of the sound buffer.
std::vector<std::uint8_t> BufferOf(const kivora_sound& made, const sound::SoundPlan& plan) {
  render::NoiseGenerator noise = NoiseOf(made);
  return sound::SoundBufferBytes(plan, sound::RenderSound(plan, made.recipe.params, noise));
}

// Naming the WAV container explicitly does not count as an option, since a WAV file is what
// kivora_render_wav writes anyway.
bool HasExportOptions(const recipe::Recipe& r) noexcept {
  return r.format || r.gain || r.norm || r.finish.Any() || (r.container && *r.container != recipe::Container::Wav);
}

// The buffer as kivora-render's --format RATE,32f converts it at the
// template's own rate: (x - 128) / 128 times --gain, then scaled to the
// --norm peak.
std::vector<float> FloatSignal(const recipe::Recipe& r, const std::vector<std::uint8_t>& buffer) {
  const double gain = r.gain ? r.gain->Factor() : 1.0;
  std::vector<float> signal(buffer.size());
  // Byte 128 is the zero line: at gain 1, byte 192 gives 64 / 128 = 0.5 and byte 0 gives -1.0.
  for (std::size_t k = 0; k < buffer.size(); ++k) signal[k] = static_cast<float>((buffer[k] - 128.0) / 128.0 * gain);
  if (!r.norm) return signal;
  double peak = 0.0;
  double positive = 0.0;
  for (const float x : signal) {
    peak = std::max(peak, std::fabs(static_cast<double>(x)));
    positive = std::max(positive, static_cast<double>(x));
  }
  // Silence has no peak to scale; dividing by it would turn the zeros into NaN.
  if (peak == 0.0) return signal;
  // With a target of 0.5 and a peak of 0.25 the factor is 2. Because the positive maximum is at
  // most the peak, the cap below acts only for a target above 1.0 or on a rounding excess, and it
  // never divides by zero there.
  double factor = r.norm->Factor() / peak;
  if (positive * factor > 1.0) factor = 1.0 / positive;
  for (float& x : signal) x = static_cast<float>(x * factor);
  return signal;
}

// Copies into malloc memory because kivora_free releases with std::free. The outputs are written
// only on success, so the nulls set by the caller survive a failed allocation. The count is in
// elements, not bytes.
template <typename T>
int HandOver(const std::vector<T>& values, T** out, std::size_t* count) {
  // One byte at least, so an empty result is still a buffer to free.
  void* copy = std::malloc(std::max<std::size_t>(values.size() * sizeof(T), 1));
  if (copy == nullptr) return KIVORA_E_MEMORY;
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!values.empty()) std::memcpy(copy, values.data(), values.size() * sizeof(T));
  *out = static_cast<T*>(copy);
  *count = values.size();
  return KIVORA_OK;
}

char* CopyText(const std::string& text) noexcept {
  // The extra byte takes the terminator that c_str() supplies.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Must run inside Guarded: a failed new throws before the assignment, so *sound stays null and the
// caller gets KIVORA_E_MEMORY.
int NewSound(recipe::Recipe value, kivora_sound** sound) {
  *sound = new kivora_sound{std::move(value)};
  return KIVORA_OK;
}

}  // namespace

extern "C" {

const char* kivora_version(void) { return KIVORA_PROJECT_VERSION; }

// Returns string literals, which must not be passed to kivora_free, unlike the text from
// kivora_sound_recipe.
const char* kivora_error_string(int code) {
  switch (code) {
    case KIVORA_OK:
      return "no error";
    case KIVORA_E_ARGUMENT:
      return "bad argument";
    case KIVORA_E_RECIPE:
      return "bad recipe";
    case KIVORA_E_TEMPLATE:
      return "the template gives no sound";
    case KIVORA_E_FORMAT:
      return "unsupported wave format";
    case KIVORA_E_RENDER:
      return "the render failed";
    case KIVORA_E_MEMORY:
      return "out of memory";
    case KIVORA_E_UNSUPPORTED:
      return "needs kivora-render's resampler and encoders";
    default:
      return "unknown error code";
  }
}

// Pairs with the malloc in HandOver and CopyText. Sound handles come from new and go to
// kivora_sound_free instead.
void kivora_free(void* p) { std::free(p); }

int kivora_sound_parse(const char* line, kivora_sound** sound, char* error, size_t error_size) {
  if (sound != nullptr) *sound = nullptr;
  if (line == nullptr || sound == nullptr) {
    PutError(error, error_size, "kivora_sound_parse: recipe and sound must not be NULL");
    return KIVORA_E_ARGUMENT;
  }
  return Guarded(error, error_size, [&] {
    recipe::Recipe parsed = recipe::ParseNamedRecipe(std::string_view(line));
    // A throw here leaves *sound null, because the handle is made only afterwards.
    recipe::CheckLevelsHaveFormat(parsed);
    return NewSound(std::move(parsed), sound);
  });
}

// There is no error code here: a null sound, a failed allocation and an exception while formatting
// all come back as null.
char* kivora_sound_recipe(const kivora_sound* sound) {
  if (sound == nullptr) return nullptr;
  try {
    // As --describe prints a sound: its settings, seed and export options.
    return CopyText(recipe::FormatRecipe(sound->recipe));
  } catch (...) {
    return nullptr;
  }
}

int kivora_sound_random(uint64_t seed, kivora_sound** sound) {
  if (sound == nullptr) return KIVORA_E_ARGUMENT;
  *sound = nullptr;
  // With no error buffer PutError returns at once, so only the code reaches the caller.
  return Guarded(nullptr, 0, [&] {
    recipe::Recipe drawn;
    drawn.params = render::RandomParameters(seed);
    // The seed that drew the settings also seeds the noise when the sound is rendered.
    drawn.seed = seed;
    return NewSound(std::move(drawn), sound);
  });
}

int kivora_sound_mutate(const kivora_sound* base, uint64_t seed, kivora_sound** sound) {
  if (sound != nullptr) *sound = nullptr;
  if (base == nullptr || sound == nullptr) return KIVORA_E_ARGUMENT;
  return Guarded(nullptr, 0, [&] {
    // The base with its settings stepped, as the first file of a --mutate
    // batch from the bundled template: a step that sounds as the base is
    // drawn again (render/audible.h).
    recipe::Recipe stepped = base->recipe;
    // The DistinctMutations object lives for this one call, so nothing is remembered from one
    // mutate call to the next. Export options come along from the copied base.
    stepped.params = render::DistinctMutations(base->recipe.params, kDefaultUpperBound).Next(seed);
    stepped.seed = seed;
    return NewSound(std::move(stepped), sound);
  });
}

int kivora_sound_variations(const kivora_sound* base, uint64_t seed, size_t count, kivora_sound** sounds) {
  // The array is cleared before the arguments are checked, so it must have room for count pointers
  // even when base is null. A null array is accepted when count is 0.
  if (sounds != nullptr) std::fill_n(sounds, count, nullptr);
  if (base == nullptr || (sounds == nullptr && count > 0)) return KIVORA_E_ARGUMENT;
  return Guarded(nullptr, 0, [&] {
    // Made whole before any is handed over, so a failure leaves none.
    std::vector<std::unique_ptr<kivora_sound>> made;
    // One object serves the whole loop, unlike separate calls to kivora_sound_mutate, which each
    // start a new one.
    render::DistinctMutations mutations(base->recipe.params, kDefaultUpperBound);
    for (size_t k = 0; k < count; ++k) {
      // Seed 2^64 - 1 with a count of 3 gives the seeds 2^64 - 1, 0 and 1.
      const std::uint64_t own = seed + k;  // wraps past 2^64 - 1, as a batch's seeds do
      recipe::Recipe stepped = base->recipe;
      stepped.params = mutations.Next(own);
      stepped.seed = own;
      made.push_back(std::make_unique<kivora_sound>(kivora_sound{std::move(stepped)}));
    }
    // release() cannot throw, so the handover never stops halfway; from here the caller owns each
    // sound and frees it singly.
    for (size_t k = 0; k < count; ++k) sounds[k] = made[k].release();
    return KIVORA_OK;
  });
}

// The settings stay as they are; only the seed for the noise changes, and the original handle is
// untouched.
int kivora_sound_with_seed(const kivora_sound* sound, uint64_t seed, kivora_sound** copy) {
  if (copy != nullptr) *copy = nullptr;
  if (sound == nullptr || copy == nullptr) return KIVORA_E_ARGUMENT;
  return Guarded(nullptr, 0, [&] {
    recipe::Recipe seeded = sound->recipe;
    seeded.seed = seed;
    return NewSound(std::move(seeded), copy);
  });
}

void kivora_sound_free(kivora_sound* sound) { delete sound; }

kivora_format kivora_format_default(void) { return FormatOf(sound::kDefaultWaveFormat, kDefaultDataLength); }

int kivora_format_from_template(const void* bytes, size_t size, kivora_format* format, char* error,
                                size_t error_size) {
  if (bytes == nullptr || format == nullptr) {
    PutError(error, error_size, "kivora_format_from_template: bytes and format must not be NULL");
    return KIVORA_E_ARGUMENT;
  }
  return Guarded(error, error_size, [&] {
    const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(bytes), size);
    const sound::TemplateHeader header = sound::ReadTemplateHeader(data, kTemplateName);
    // The format is taken from the plan rather than from the header, and planning comes before the
    // assignment, so a template that fails leaves *format as it was.
    const sound::SoundPlan plan = sound::PlanSound(header, kTemplateName);
    *format = FormatOf(plan.format, plan.dataLength);
    return KIVORA_OK;
  });
}

int kivora_render_wav(const kivora_sound* sound, const kivora_format* format, void** wav, size_t* size) {
  if (wav != nullptr) *wav = nullptr;
  if (size != nullptr) *size = 0;
  if (sound == nullptr || wav == nullptr || size == nullptr) return KIVORA_E_ARGUMENT;
  // A sound with such options is refused rather than rendered with them silently dropped.
  if (HasExportOptions(sound->recipe)) return KIVORA_E_UNSUPPORTED;
  return Guarded(nullptr, 0, [&] {
    const sound::SoundPlan plan = PlanOf(format);
    const std::vector<std::uint8_t> file = sound::EncodeWaveFile(plan.format, BufferOf(*sound, plan));
    std::uint8_t* out = nullptr;
    const int code = HandOver(file, &out, size);
    *wav = out;
    return code;
  });
}

// Hands out the sound buffer's bytes without a file around them and before any gain or norm, so
// export options are not a reason to refuse here.
int kivora_render_samples(const kivora_sound* sound, const kivora_format* format, void** bytes, size_t* size) {
  if (bytes != nullptr) *bytes = nullptr;
  if (size != nullptr) *size = 0;
  if (sound == nullptr || bytes == nullptr || size == nullptr) return KIVORA_E_ARGUMENT;
  return Guarded(nullptr, 0, [&] {
    std::uint8_t* out = nullptr;
    const int code = HandOver(BufferOf(*sound, PlanOf(format)), &out, size);
    *bytes = out;
    return code;
  });
}

int kivora_render_float(const kivora_sound* sound, uint32_t rate, uint16_t channels, float** samples,
                        size_t* frames) {
  if (samples != nullptr) *samples = nullptr;
  if (frames != nullptr) *frames = 0;
  if (sound == nullptr || samples == nullptr || frames == nullptr || channels < 1 || channels > 8) {
    return KIVORA_E_ARGUMENT;
  }
  // Nothing here resamples, so the rate must be that of the default format, which PlanOf(nullptr)
  // then uses.
  if (rate != sound::kDefaultWaveFormat.samplesPerSec) return KIVORA_E_UNSUPPORTED;
  return Guarded(nullptr, 0, [&] {
    const std::vector<std::uint8_t> buffer = BufferOf(*sound, PlanOf(nullptr));
    const std::vector<float> signal = FloatSignal(sound->recipe, buffer);
    std::vector<float> interleaved(signal.size() * channels);
    for (std::size_t k = 0; k < signal.size(); ++k) {
      // Each frame repeats one value in every channel: with 2 channels, frame 3 fills positions 6
      // and 7.
      std::fill_n(interleaved.begin() + static_cast<std::ptrdiff_t>(k * channels), channels, signal[k]);
    }
    // HandOver counts single floats, while the caller is told frames: 100 stereo frames are 200
    // values.
    std::size_t values = 0;
    const int code = HandOver(interleaved, samples, &values);
    if (code == KIVORA_OK) *frames = signal.size();
    return code;
  });
}

}  // extern "C"
