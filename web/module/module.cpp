// The page's module: the desktop's sound road (template reader, sound plan,
// render, WAV writer) behind a few calls for kivora.mjs. Every call catches
// its own failure and hands back kivora-render's message with its cause, so
// a bad recipe or template leaves nothing broken for the next call.
//
// Noise: the page's Play and SAVE draw from the one process-wide generator,
// never seeded, as the window does; a recipe that names a seed, and
// renderWav without one, get a generator of their own from that seed or a
// fresh process's state, as kivora-render gives each sound.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/errors.h"
#include "audio/sound_plan.h"
#include "audio/wav_writer.h"
#include "audio/wave_template.h"
#include "recipe_bridge.h"
#include "render/catalog.h"
#include "render/noise.h"

namespace kivora::web {

namespace {

using emscripten::val;

// The template's bytes live in the in-memory file system under the name the
// desktop reads, so the reader, its refusals and its messages are the same.
constexpr const char* kTemplateName = "wav.wav";

std::vector<std::uint8_t> DefaultTemplate() {
  const std::vector<std::uint8_t> silence(audio::kDefaultWaveFormat.samplesPerSec,
                                          audio::SilenceByte(audio::kDefaultWaveFormat));
  return audio::EncodeWaveFile(audio::kDefaultWaveFormat, silence);
}

void PutTemplate(const val& bytes) {
  const std::vector<std::uint8_t> data =
      bytes.isUndefined() || bytes.isNull() ? DefaultTemplate() : emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
  std::FILE* file = std::fopen(kTemplateName, "wb");
  if (file == nullptr) throw audio::TemplateError("cannot hold the template in memory");
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (std::fclose(file) != 0 || !written) throw audio::TemplateError("cannot hold the template in memory");
}

struct Sound {
  audio::SoundPlan plan;
  std::vector<std::uint8_t> buffer;  // the B bytes of the sound buffer
};

enum class NoiseSource { Page, Recipe };

Sound Render(const WebRecipe& recipe, const val& templateBytes, NoiseSource source) {
  PutTemplate(templateBytes);
  audio::WaveTemplateReader reader(kTemplateName);
  Sound sound{audio::PlanSound(reader), {}};
  render::NoiseGenerator own = recipe.seed ? render::NoiseGenerator(*recipe.seed) : render::NoiseGenerator();
  render::NoiseGenerator& noise = source == NoiseSource::Page && !recipe.seed ? render::ProcessNoise() : own;
  sound.buffer = audio::SoundBufferBytes(sound.plan, audio::RenderSound(sound.plan, recipe.params, noise));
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

const char* CauseName(audio::FailureCause cause) {
  switch (cause) {
    case audio::FailureCause::Template:
      return "template";
    case audio::FailureCause::Format:
      return "format";
    case audio::FailureCause::Render:
      return "render";
    case audio::FailureCause::Device:
      return "device";
    case audio::FailureCause::Write:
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
  } catch (const audio::SoundError& error) {
    return Failure(CauseName(error.cause()), error.what());
  } catch (const audio::TemplateError& error) {
    return Failure("template", error.what());
  } catch (const std::exception& error) {
    return Failure("render", error.what());
  }
}

val RenderWav(const std::string& recipe, const val& templateBytes, bool pageNoise) {
  return Guarded([&](val& result) {
    const Sound sound =
        Render(ParseWebRecipe(recipe), templateBytes, pageNoise ? NoiseSource::Page : NoiseSource::Recipe);
    result.set("bytes", Bytes(audio::EncodeWaveFile(sound.plan.format, sound.buffer)));
  });
}

val RenderSamples(const std::string& recipe, const val& templateBytes, bool pageNoise) {
  return Guarded([&](val& result) {
    const Sound sound =
        Render(ParseWebRecipe(recipe), templateBytes, pageNoise ? NoiseSource::Page : NoiseSource::Recipe);
    result.set("rate", sound.plan.format.samplesPerSec);
    result.set("bits", sound.plan.format.bitsPerSample);
    result.set("channels", sound.plan.format.channels);
    result.set("bytes", Bytes(sound.buffer));
  });
}

// The template's sound without a render: its format and sample count, or
// the refusal Play would meet.
val CheckTemplate(const val& templateBytes) {
  return Guarded([&](val& result) {
    PutTemplate(templateBytes);
    audio::WaveTemplateReader reader(kTemplateName);
    const audio::SoundPlan plan = audio::PlanSound(reader);
    result.set("rate", plan.format.samplesPerSec);
    result.set("bits", plan.format.bitsPerSample);
    result.set("channels", plan.format.channels);
    result.set("samples", static_cast<double>(plan.SampleCount()));
  });
}

val Describe(const std::string& recipe) {
  return Guarded([&](val& result) { result.set("recipe", FormatWebRecipe(ParseWebRecipe(recipe))); });
}

val Settings(const std::string& recipe) {
  return Guarded([&](val& result) {
    const WebRecipe parsed = ParseWebRecipe(recipe);
    const render::SoundParameters& p = parsed.params;
    val settings = val::object();
    settings.set("waveform", p.waveform);
    settings.set("envelope", p.envelope);
    settings.set("pitchMode", p.pitchMode);
    settings.set("waveVariation", p.waveVariation);
    settings.set("bigChange", p.bigChange);
    settings.set("bpo", p.bpo);
    settings.set("vcf", p.vcf);
    settings.set("resonance", p.resonance);
    settings.set("pitch", p.pitch);
    settings.set("vcfLevel", p.vcfLevel);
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
        throw std::invalid_argument(std::string(field) + " " + std::to_string(value) + " is out of range " +
                                    std::to_string(low) + ".." + std::to_string(high));
      }
    };
    within("waveform", p.waveform, 0, render::kWaveformCount - 1);
    within("envelope", p.envelope, 0, render::kEnvelopeCount - 1);
    within("pitchMode", p.pitchMode, 0, render::kPitchModeCount - 1);
    within("pitch", p.pitch, render::kMinPitch, render::kMaxPitch);
    within("vcfLevel", p.vcfLevel, render::kMinVcfLevel, render::kMaxVcfLevel);
    result.set("recipe", FormatWebRecipe({p, std::nullopt}));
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

}  // namespace

EMSCRIPTEN_BINDINGS(kivora) {
  emscripten::function("renderWav", &RenderWav);
  emscripten::function("renderSamples", &RenderSamples);
  emscripten::function("checkTemplate", &CheckTemplate);
  emscripten::function("describe", &Describe);
  emscripten::function("settings", &Settings);
  emscripten::function("recipeOf", &RecipeOf);
  emscripten::function("templates", &Templates);
}

}  // namespace kivora::web
