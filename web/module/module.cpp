// The page's module: libkivora's C API (and, for the page's own noise, the
// sound road under it) behind a few calls for kivora.mjs. Every call catches
// its own failure and hands back kivora-render's message with its cause, so
// a bad recipe or template leaves nothing broken for the next call.
//
// Noise: the page's Play and SAVE draw from the one process-wide generator,
// never seeded, as the window does; a recipe that names a seed, and
// renderWav without one, get a generator of their own from that seed or a
// fresh process's state, as kivora-render gives each sound.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/errors.h"
#include "sound/resampler.h"
#include "sound/sound_plan.h"
#include "sound/wav_writer.h"
#include "sound/wave_template.h"
#include "kivora/kivora.h"
#include "recipe_bridge.h"
#include "settings_value.h"
#include "render/catalog.h"
#include "render/noise.h"

namespace kivora::web {

namespace {

using emscripten::val;

// The template's bytes are read as the desktop reads wav.wav, and named so
// in messages, so the reader, its refusals and its messages are the same.
const std::string kTemplateName = "'wav.wav'";

std::vector<std::uint8_t> DefaultTemplate() {
  const std::vector<std::uint8_t> silence(sound::kDefaultWaveFormat.samplesPerSec,
                                          sound::SilenceByte(sound::kDefaultWaveFormat));
  return sound::EncodeWaveFile(sound::kDefaultWaveFormat, silence);
}

std::vector<std::uint8_t> TemplateBytes(const val& bytes) {
  return bytes.isUndefined() || bytes.isNull() ? DefaultTemplate()
                                               : emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
}

sound::SoundPlan PlanOf(const val& templateBytes) { return sound::PlanSound(TemplateBytes(templateBytes), kTemplateName); }

// A failure libkivora reported, with its message.
class LibraryError : public std::runtime_error {
 public:
  LibraryError(int code, const std::string& message)
      : std::runtime_error(message.empty() ? kivora_error_string(code) : message), code_(code) {}
  const char* Cause() const noexcept {
    switch (code_) {
      case KIVORA_E_RECIPE:
        return "usage";
      case KIVORA_E_TEMPLATE:
        return "template";
      case KIVORA_E_FORMAT:
        return "format";
      default:
        return "render";
    }
  }

 private:
  int code_;
};

void Check(int code, const char* message = "") {
  if (code != KIVORA_OK) throw LibraryError(code, message);
}

struct SoundFree {
  void operator()(kivora_sound* p) const noexcept { kivora_sound_free(p); }
};

struct Free {
  void operator()(void* p) const noexcept { kivora_free(p); }
};

kivora_format FormatOf(const val& templateBytes) {
  const std::vector<std::uint8_t> bytes = TemplateBytes(templateBytes);
  const std::uint8_t none = 0;
  kivora_format format{};
  char message[1024];
  Check(kivora_format_from_template(bytes.empty() ? &none : bytes.data(), bytes.size(), &format, message,
                                    sizeof message),
        message);
  return format;
}

using RenderCall = int (*)(const kivora_sound*, const kivora_format*, void**, size_t*);

// A recipe's sound with its own noise, as kivora-render and a game render it.
std::vector<std::uint8_t> ThroughLibrary(const std::string& line, const kivora_format& format, RenderCall call) {
  kivora_sound* made = nullptr;
  char message[4096];
  Check(kivora_sound_parse(line.c_str(), &made, message, sizeof message), message);
  const std::unique_ptr<kivora_sound, SoundFree> owned(made);
  void* bytes = nullptr;
  std::size_t size = 0;
  Check(call(made, &format, &bytes, &size));
  const std::unique_ptr<void, Free> ownedBytes(bytes);
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  return std::vector<std::uint8_t>(at, at + size);
}

struct Sound {
  sound::SoundPlan plan;
  std::vector<std::uint8_t> buffer;  // the B bytes of the sound buffer
};

// The page's own sound: "Noise" from the process's generator.
Sound PageRender(const recipe::Recipe& recipe, const val& templateBytes) {
  Sound sound{PlanOf(templateBytes), {}};
  sound.buffer =
      sound::SoundBufferBytes(sound.plan, sound::RenderSound(sound.plan, recipe.params, render::ProcessNoise()));
  return sound;
}

val Bytes(const std::vector<std::uint8_t>& bytes) {
  val array = val::global("Uint8Array").new_(bytes.size());
  array.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
  return array;
}

val Failure(const char* cause, const std::string& message) {
  val result = val::object();
  result.set("ok", false);
  result.set("cause", cause);
  result.set("message", message);
  return result;
}

const char* CauseName(sound::FailureCause cause) {
  switch (cause) {
    case sound::FailureCause::Template:
      return "template";
    case sound::FailureCause::Format:
      return "format";
    case sound::FailureCause::Render:
      return "render";
    case sound::FailureCause::Device:
      return "device";
    case sound::FailureCause::Write:
      return "write";
  }
  return "render";
}

template <typename Body>
val Guarded(Body body) {
  try {
    val result = val::object();
    result.set("ok", true);
    body(result);
    return result;
  } catch (const RecipeError& error) {
    return Failure("usage", error.Message());
  } catch (const sound::SoundError& error) {
    return Failure(CauseName(error.cause()), error.what());
  } catch (const LibraryError& error) {
    return Failure(error.Cause(), error.what());
  } catch (const std::exception& error) {
    return Failure("render", error.what());
  }
}

// The page's Play and SAVE without a seed draw from the process's noise,
// as the window does; everything else is the library's render.
val RenderWav(const std::string& recipe, const val& templateBytes, bool pageNoise) {
  return Guarded([&](val& result) {
    const recipe::Recipe parsed = ParseWebRecipe(recipe);
    if (pageNoise && !parsed.seed) {
      const Sound sound = PageRender(parsed, templateBytes);
      result.set("bytes", Bytes(sound::EncodeWaveFile(sound.plan.format, sound.buffer)));
      return;
    }
    result.set("bytes", Bytes(ThroughLibrary(recipe, FormatOf(templateBytes), &kivora_render_wav)));
  });
}

val RenderSamples(const std::string& recipe, const val& templateBytes, bool pageNoise) {
  return Guarded([&](val& result) {
    const recipe::Recipe parsed = ParseWebRecipe(recipe);
    const kivora_format format = FormatOf(templateBytes);
    result.set("rate", format.sample_rate);
    result.set("bits", format.bits_per_sample);
    result.set("channels", format.channels);
    if (pageNoise && !parsed.seed) {
      result.set("bytes", Bytes(PageRender(parsed, templateBytes).buffer));
      return;
    }
    result.set("bytes", Bytes(ThroughLibrary(recipe, format, &kivora_render_samples)));
  });
}

// The template's sound without a render: its format and sample count, or
// the refusal Play would meet.
val CheckTemplate(const val& templateBytes) {
  return Guarded([&](val& result) {
    const kivora_format format = FormatOf(templateBytes);
    result.set("rate", format.sample_rate);
    result.set("bits", format.bits_per_sample);
    result.set("channels", format.channels);
    result.set("samples", static_cast<double>(std::min<std::int64_t>(format.sample_rate, format.data_length)));
  });
}

val Describe(const std::string& recipe) {
  return Guarded([&](val& result) { result.set("recipe", FormatWebRecipe(ParseWebRecipe(recipe))); });
}

val Settings(const std::string& recipe) {
  return Guarded([&](val& result) {
    const recipe::Recipe parsed = ParseWebRecipe(recipe);
    val settings = SettingsValue(parsed.params);
    if (parsed.seed) settings.set("seed", std::to_string(*parsed.seed));
    result.set("settings", settings);
  });
}

val RecipeOf(const val& settings) {
  return Guarded([&](val& result) {
    render::SoundParameters p;
    p.waveform = settings["waveform"].as<std::int16_t>();
    p.envelope = settings["envelope"].as<std::int16_t>();
    p.pitchMode = settings["pitchMode"].as<std::int16_t>();
    p.waveVariation = settings["waveVariation"].as<bool>();
    p.bigChange = settings["bigChange"].as<bool>();
    p.bpo = settings["bpo"].as<bool>();
    p.vcf = settings["vcf"].as<bool>();
    p.resonance = settings["resonance"].as<bool>();
    p.pitch = settings["pitch"].as<std::int16_t>();
    p.vcfLevel = settings["vcfLevel"].as<std::int16_t>();
    // The recipe names list entries by their text: an index outside a list has none.
    const auto within = [](const char* field, int value, int low, int high) {
      if (value < low || value > high) {
        throw RecipeError(std::string(field) + " " + std::to_string(value) + " is out of range " +
                          std::to_string(low) + ".." + std::to_string(high) + "; give recipeOf a value settings() gives");
      }
    };
    within("waveform", p.waveform, 0, render::kWaveformCount - 1);
    within("envelope", p.envelope, 0, render::kEnvelopeCount - 1);
    within("pitchMode", p.pitchMode, 0, render::kPitchModeCount - 1);
    within("pitch", p.pitch, render::kMinPitch, render::kMaxPitch);
    within("vcfLevel", p.vcfLevel, render::kMinVcfLevel, render::kMaxVcfLevel);
    recipe::Recipe made;
    made.params = p;
    result.set("recipe", FormatWebRecipe(made));
  });
}

val List(const auto& names) {
  val list = val::array();
  for (const std::string_view name : names) list.call<void>("push", std::string(name));
  return list;
}

val Templates() {
  val result = val::object();
  result.set("waveforms", List(render::kWaveformNames));
  result.set("envelopes", List(render::kEnvelopeNames));
  result.set("pitchModes", List(render::kPitchModeNames));
  result.set("switches", List(render::kSwitchCaptions));
  val templates = val::array();
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    render::SoundParameters p;
    render::ApplySoundTemplate(t, p);
    val entry = val::object();
    entry.set("button", std::string(t.button));
    entry.set("caption", std::string(t.caption));
    entry.set("tooltip", std::string(t.tooltip));
    entry.set("waveform", t.waveform);
    entry.set("envelope", t.envelope);
    entry.set("pitchMode", t.pitchMode);
    entry.set("waveVariation", t.waveVariation);
    entry.set("bigChange", t.bigChange);
    entry.set("recipe", "--template " + std::string(t.button));
    templates.call<void>("push", entry);
  }
  result.set("templates", templates);
  return result;
}

// Seeds cross from JavaScript as decimal text: kivora.mjs has checked them.
std::uint64_t SeedOf(const std::string& text) { return std::stoull(text); }

std::unique_ptr<kivora_sound, SoundFree> Parsed(const std::string& line) {
  ParseWebRecipe(line);  // the module's own refusals first
  kivora_sound* made = nullptr;
  char message[4096];
  Check(kivora_sound_parse(line.c_str(), &made, message, sizeof message), message);
  return std::unique_ptr<kivora_sound, SoundFree>(made);
}

void SetRecipe(val& result, const kivora_sound* sound) {
  const std::unique_ptr<char, Free> line(kivora_sound_recipe(sound));
  if (!line) throw std::bad_alloc();
  result.set("recipe", std::string(line.get()));
}

// The first sound of `kivora-render --random --seed SEED`.
val Random(const std::string& seed) {
  return Guarded([&](val& result) {
    kivora_sound* made = nullptr;
    Check(kivora_sound_random(SeedOf(seed), &made));
    const std::unique_ptr<kivora_sound, SoundFree> owned(made);
    SetRecipe(result, made);
  });
}

// The first sound of `kivora-render RECIPE --mutate --seed SEED`.
val Mutate(const std::string& recipe, const std::string& seed) {
  return Guarded([&](val& result) {
    const auto base = Parsed(recipe);
    kivora_sound* made = nullptr;
    Check(kivora_sound_mutate(base.get(), SeedOf(seed), &made));
    const std::unique_ptr<kivora_sound, SoundFree> owned(made);
    SetRecipe(result, made);
  });
}

// The recipes of `kivora-render RECIPE --mutate --seed SEED --count COUNT`.
val Variations(const std::string& recipe, const std::string& seed, int count) {
  return Guarded([&](val& result) {
    const auto base = Parsed(recipe);
    std::vector<kivora_sound*> made(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    Check(kivora_sound_variations(base.get(), SeedOf(seed), made.size(), made.data()));
    val lines = val::array();
    for (kivora_sound* one : made) {
      const std::unique_ptr<kivora_sound, SoundFree> owned(one);
      val line = val::object();
      SetRecipe(line, one);
      lines.call<void>("push", line["recipe"]);
    }
    result.set("recipes", lines);
  });
}

// The default template's buffer as floats at `rate`, interleaved over
// `channels`; `seed` (when not empty) replaces the recipe's noise seed.
// Another rate than the buffer's goes through the module's own resampler:
// close to kivora-render's libsoxr, not its bits.
val RenderFloat(const std::string& recipe, int channels, const std::string& seed, int rate) {
  return Guarded([&](val& result) {
    auto sound = Parsed(recipe);
    if (!seed.empty()) {
      kivora_sound* seeded = nullptr;
      Check(kivora_sound_with_seed(sound.get(), SeedOf(seed), &seeded));
      sound.reset(seeded);
    }
    const kivora_format format = kivora_format_default();
    float* samples = nullptr;
    std::size_t frames = 0;
    Check(kivora_render_float(sound.get(), format.sample_rate, 1, &samples, &frames));
    const std::unique_ptr<void, Free> owned(samples);
    const std::vector<float> converted =
        sound::Resample(std::span<const float>(samples, frames), format.sample_rate, static_cast<std::uint32_t>(rate));
    const auto width = static_cast<std::size_t>(channels);
    std::vector<float> interleaved(converted.size() * width);
    for (std::size_t k = 0; k < converted.size(); ++k) {
      std::fill_n(interleaved.begin() + static_cast<std::ptrdiff_t>(k * width), width, converted[k]);
    }
    val array = val::global("Float32Array").new_(interleaved.size());
    array.call<void>("set", val(emscripten::typed_memory_view(interleaved.size(), interleaved.data())));
    result.set("rate", rate);
    result.set("frames", static_cast<double>(converted.size()));
    result.set("samples", array);
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kivora) {
  emscripten::function("random", &Random);
  emscripten::function("mutate", &Mutate);
  emscripten::function("variations", &Variations);
  emscripten::function("renderFloat", &RenderFloat);
  emscripten::function("renderWav", &RenderWav);
  emscripten::function("renderSamples", &RenderSamples);
  emscripten::function("checkTemplate", &CheckTemplate);
  emscripten::function("describe", &Describe);
  emscripten::function("settings", &Settings);
  emscripten::function("recipeOf", &RecipeOf);
  emscripten::function("templates", &Templates);
}

}  // namespace kivora::web
