// The page's module: libkivora's C API (and, for the page's own noise, the
// sound road under it) behind a few C calls for kivora.mjs. Every call
// catches its own failure and hands back kivora-render's message with its
// cause, so a bad recipe or template leaves nothing broken for the next call.
//
// The calls cross as plain C (module_calls.js reads them): text and bytes in
// through buffers JavaScript allocates, each answer out as one Reply it reads
// and gives back. No binding library, so the module carries only the road.
//
// Noise: the page's Play and SAVE draw from the one process-wide generator,
// never seeded, as the window does; a recipe that names a seed, and
// renderWav without one, get a generator of their own from that seed or a
// fresh process's state, as kivora-render gives each sound.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sound/errors.h"
#include "sound/json_text.h"
#include "sound/resampler.h"
#include "sound/sound_plan.h"
#include "sound/wav_writer.h"
#include "sound/wave_template.h"
#include "kivora/kivora.h"
#include "recipe_bridge.h"
#include "render/catalog.h"
#include "render/noise.h"

namespace kivora::web {

// One call's answer, read by module_calls.js at these offsets. Its buffers
// are malloc'd; kivora_web_release frees them with it.
struct Reply {
  std::uint32_t ok;      // 1, or 0 with the cause and the message in text
  std::uint32_t cause;   // an index into module_calls.js's causes
  char* text;            // UTF-8: a message, a recipe or JSON
  std::uint32_t textSize;
  void* data;            // bytes or floats
  std::uint32_t dataSize;
  double numbers[4];     // rate, bits, channels and samples or frames
};
static_assert(offsetof(Reply, text) == 8 && offsetof(Reply, data) == 16 && offsetof(Reply, numbers) == 24);

namespace {

enum class Cause : std::uint32_t { Usage, Template, Format, Render, Device, Write };

// The template's bytes are read as the desktop reads wav.wav, and named so
// in messages, so the reader, its refusals and its messages are the same.
const std::string kTemplateName = "'wav.wav'";

// The bytes JavaScript gave, or none for the bundled template.
struct TemplateInput {
  const std::uint8_t* bytes;
  std::size_t size;
  bool given;
};

std::vector<std::uint8_t> DefaultTemplate() {
  const std::vector<std::uint8_t> silence(sound::kDefaultWaveFormat.samplesPerSec,
                                          sound::SilenceByte(sound::kDefaultWaveFormat));
  return sound::EncodeWaveFile(sound::kDefaultWaveFormat, silence);
}

std::vector<std::uint8_t> TemplateBytes(const TemplateInput& input) {
  return input.given ? std::vector<std::uint8_t>(input.bytes, input.bytes + input.size) : DefaultTemplate();
}

sound::SoundPlan PlanOf(const TemplateInput& input) { return sound::PlanSound(TemplateBytes(input), kTemplateName); }

// A failure libkivora reported, with its message.
class LibraryError : public std::runtime_error {
 public:
  LibraryError(int code, const std::string& message)
      : std::runtime_error(message.empty() ? kivora_error_string(code) : message), code_(code) {}
  Cause CauseOf() const noexcept {
    switch (code_) {
      case KIVORA_E_RECIPE:
        return Cause::Usage;
      case KIVORA_E_TEMPLATE:
        return Cause::Template;
      case KIVORA_E_FORMAT:
        return Cause::Format;
      default:
        return Cause::Render;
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

// A reply under construction; the caller gets it only when it is whole.
class ReplyMaker {
 public:
  ReplyMaker() : reply_(static_cast<Reply*>(std::calloc(1, sizeof(Reply)))) {
    if (!reply_) throw std::bad_alloc();
    reply_->ok = 1;
  }
  ReplyMaker(const ReplyMaker&) = delete;
  ReplyMaker& operator=(const ReplyMaker&) = delete;
  ~ReplyMaker() { Release(reply_); }

  static void Release(Reply* reply) noexcept {
    if (!reply) return;
    std::free(reply->text);
    std::free(reply->data);
    std::free(reply);
  }

  void Text(std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    std::free(reply_->text);
    reply_->text = copy;
    reply_->textSize = static_cast<std::uint32_t>(text.size());
  }
  // Takes a buffer malloc'd by the library (kivora_free is free).
  void Data(void* data, std::size_t size) noexcept {
    std::free(reply_->data);
    reply_->data = data;
    reply_->dataSize = static_cast<std::uint32_t>(size);
  }
  void Data(const std::vector<std::uint8_t>& bytes) {
    void* copy = std::malloc(std::max<std::size_t>(bytes.size(), 1));
    if (!copy) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    Data(copy, bytes.size());
  }
  void Numbers(double a, double b = 0, double c = 0, double d = 0) noexcept {
    reply_->numbers[0] = a;
    reply_->numbers[1] = b;
    reply_->numbers[2] = c;
    reply_->numbers[3] = d;
  }
  Reply* Failure(Cause cause, std::string_view message) {
    Text(message);
    std::free(reply_->data);
    reply_->data = nullptr;
    reply_->dataSize = 0;
    reply_->ok = 0;
    reply_->cause = static_cast<std::uint32_t>(cause);
    return Take();
  }
  Reply* Take() noexcept { return std::exchange(reply_, nullptr); }

 private:
  Reply* reply_;
};

// JSON for the answers that are objects and lists: the texts as they are,
// only quotes, backslashes and control characters escaped.
class Json {
 public:
  Json& Raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  Json& String(std::string_view text) {
    sound::AppendJsonString(out_, text);
    return *this;
  }
  Json& Field(std::string_view name) {
    Separate();
    String(name);
    out_ += ':';
    first_ = true;  // the value that follows needs no comma
    return *this;
  }
  Json& Text(std::string_view text) {
    Separate();
    return String(text);
  }
  Json& Number(int number) {
    Separate();
    return Raw(std::to_string(number));
  }
  Json& Bool(bool on) {
    Separate();
    return Raw(on ? "true" : "false");
  }
  Json& Open(char bracket) {
    Separate();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  const std::string& Out() const noexcept { return out_; }

 private:
  void Separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

kivora_format FormatOf(const TemplateInput& input) {
  const std::vector<std::uint8_t> bytes = TemplateBytes(input);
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
void ThroughLibrary(ReplyMaker& reply, const std::string& line, const kivora_format& format, RenderCall call) {
  kivora_sound* made = nullptr;
  char message[4096];
  Check(kivora_sound_parse(line.c_str(), &made, message, sizeof message), message);
  const std::unique_ptr<kivora_sound, SoundFree> owned(made);
  void* bytes = nullptr;
  std::size_t size = 0;
  Check(call(made, &format, &bytes, &size));
  reply.Data(bytes, size);
}

struct Sound {
  sound::SoundPlan plan;
  std::vector<std::uint8_t> buffer;  // the B bytes of the sound buffer
};

// The page's own sound: "Noise" from the process's generator.
Sound PageRender(const recipe::Recipe& recipe, const TemplateInput& input) {
  Sound sound{PlanOf(input), {}};
  sound.buffer =
      sound::SoundBufferBytes(sound.plan, sound::RenderSound(sound.plan, recipe.params, render::ProcessNoise()));
  return sound;
}

Cause CauseOf(sound::FailureCause cause) {
  switch (cause) {
    case sound::FailureCause::Template:
      return Cause::Template;
    case sound::FailureCause::Format:
      return Cause::Format;
    case sound::FailureCause::Render:
      return Cause::Render;
    case sound::FailureCause::Device:
      return Cause::Device;
    case sound::FailureCause::Write:
      return Cause::Write;
  }
  return Cause::Render;
}

// Every call's failures caught in one place, not once per call.
using Body = void (*)(ReplyMaker& reply, const void* call);

[[gnu::noinline]] Reply* GuardedCall(Body body, const void* call) noexcept {
  try {
    ReplyMaker reply;
    try {
      body(reply, call);
      return reply.Take();
    } catch (const RecipeError& error) {
      return reply.Failure(Cause::Usage, error.Message());
    } catch (const sound::SoundError& error) {
      return reply.Failure(CauseOf(error.cause()), error.what());
    } catch (const LibraryError& error) {
      return reply.Failure(error.CauseOf(), error.what());
    } catch (const std::exception& error) {
      return reply.Failure(Cause::Render, error.what());
    }
  } catch (...) {
    // Not even the failure could be written: JavaScript reports the null.
    return nullptr;
  }
}

template <typename Call>
Reply* Guarded(const Call& call) noexcept {
  return GuardedCall([](ReplyMaker& reply, const void* c) { (*static_cast<const Call*>(c))(reply); }, &call);
}

std::string TextOf(const char* text, std::size_t size) { return std::string(text, size); }

// Seeds cross from JavaScript as decimal text: kivora.mjs has checked them.
std::uint64_t SeedOf(const char* text, std::size_t size) { return std::stoull(TextOf(text, size)); }

std::unique_ptr<kivora_sound, SoundFree> Parsed(const std::string& line) {
  ParseWebRecipe(line);  // the module's own refusals first
  kivora_sound* made = nullptr;
  char message[4096];
  Check(kivora_sound_parse(line.c_str(), &made, message, sizeof message), message);
  return std::unique_ptr<kivora_sound, SoundFree>(made);
}

std::string RecipeOf(const kivora_sound* sound) {
  const std::unique_ptr<char, Free> line(kivora_sound_recipe(sound));
  if (!line) throw std::bad_alloc();
  return std::string(line.get());
}

void SettingsJson(Json& json, const render::SoundParameters& p) {
  json.Open('{');
  json.Field("waveform").Number(p.waveform);
  json.Field("envelope").Number(p.envelope);
  json.Field("pitchMode").Number(p.pitchMode);
  json.Field("waveVariation").Bool(p.waveVariation);
  json.Field("bigChange").Bool(p.bigChange);
  json.Field("bpo").Bool(p.bpo);
  json.Field("vcf").Bool(p.vcf);
  json.Field("resonance").Bool(p.resonance);
  json.Field("pitch").Number(p.pitch);
  json.Field("vcfLevel").Number(p.vcfLevel);
}

template <typename Names>
void ListJson(Json& json, std::string_view field, const Names& names) {
  json.Field(field).Open('[');
  for (const std::string_view name : names) json.Text(name);
  json.Close(']');
}

}  // namespace
}  // namespace kivora::web

using kivora::web::Reply;
using kivora::web::ReplyMaker;
using kivora::web::TemplateInput;

extern "C" {

EMSCRIPTEN_KEEPALIVE void* kivora_web_alloc(std::size_t size) { return std::malloc(size ? size : 1); }
EMSCRIPTEN_KEEPALIVE void kivora_web_free(void* p) { std::free(p); }
EMSCRIPTEN_KEEPALIVE void kivora_web_release(Reply* reply) { ReplyMaker::Release(reply); }

// The page's Play and SAVE without a seed draw from the process's noise,
// as the window does; everything else is the library's render.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_render_wav(const char* recipe, std::size_t recipeSize,
                                                  const std::uint8_t* bytes, std::size_t size, int given,
                                                  int pageNoise) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const std::string line = TextOf(recipe, recipeSize);
    const TemplateInput input{bytes, size, given != 0};
    const kivora::recipe::Recipe parsed = ParseWebRecipe(line);
    if (pageNoise && !parsed.seed) {
      const Sound sound = PageRender(parsed, input);
      reply.Data(kivora::sound::EncodeWaveFile(sound.plan.format, sound.buffer));
      return;
    }
    ThroughLibrary(reply, line, FormatOf(input), &kivora_render_wav);
  });
}

EMSCRIPTEN_KEEPALIVE Reply* kivora_web_render_samples(const char* recipe, std::size_t recipeSize,
                                                      const std::uint8_t* bytes, std::size_t size, int given,
                                                      int pageNoise) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const std::string line = TextOf(recipe, recipeSize);
    const TemplateInput input{bytes, size, given != 0};
    const kivora::recipe::Recipe parsed = ParseWebRecipe(line);
    const kivora_format format = FormatOf(input);
    reply.Numbers(format.sample_rate, format.bits_per_sample, format.channels);
    if (pageNoise && !parsed.seed) {
      reply.Data(PageRender(parsed, input).buffer);
      return;
    }
    ThroughLibrary(reply, line, format, &kivora_render_samples);
  });
}

// The template's sound without a render: its format and sample count, or
// the refusal Play would meet.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_check_template(const std::uint8_t* bytes, std::size_t size, int given) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const kivora_format format = FormatOf(TemplateInput{bytes, size, given != 0});
    reply.Numbers(format.sample_rate, format.bits_per_sample, format.channels,
                  static_cast<double>(std::min<std::int64_t>(format.sample_rate, format.data_length)));
  });
}

EMSCRIPTEN_KEEPALIVE Reply* kivora_web_describe(const char* recipe, std::size_t recipeSize) {
  using namespace kivora::web;
  return Guarded(
      [&](ReplyMaker& reply) { reply.Text(FormatWebRecipe(ParseWebRecipe(TextOf(recipe, recipeSize)))); });
}

// The settings as JSON, the seed (if any) as decimal text.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_settings(const char* recipe, std::size_t recipeSize) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const kivora::recipe::Recipe parsed = ParseWebRecipe(TextOf(recipe, recipeSize));
    Json json;
    SettingsJson(json, parsed.params);
    if (parsed.seed) json.Field("seed").Text(std::to_string(*parsed.seed));
    json.Close('}');
    reply.Text(json.Out());
  });
}

// The numbers as JavaScript held them: converted as a binding converts a
// number to a 16-bit field, so an integer out of range reads as it did.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_recipe_of(double waveform, double envelope, double pitchMode,
                                                 int waveVariation, int bigChange, int bpo, int vcf, int resonance,
                                                 double pitch, double vcfLevel) {
  using namespace kivora::web;
  namespace render = kivora::render;
  return Guarded([&](ReplyMaker& reply) {
    render::SoundParameters p;
    p.waveform = static_cast<std::int16_t>(waveform);
    p.envelope = static_cast<std::int16_t>(envelope);
    p.pitchMode = static_cast<std::int16_t>(pitchMode);
    p.waveVariation = waveVariation != 0;
    p.bigChange = bigChange != 0;
    p.bpo = bpo != 0;
    p.vcf = vcf != 0;
    p.resonance = resonance != 0;
    p.pitch = static_cast<std::int16_t>(pitch);
    p.vcfLevel = static_cast<std::int16_t>(vcfLevel);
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
    kivora::recipe::Recipe made;
    made.params = p;
    reply.Text(FormatWebRecipe(made));
  });
}

// The lists, the switches and the templates, as JSON.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_templates() {
  using namespace kivora::web;
  namespace render = kivora::render;
  return Guarded([&](ReplyMaker& reply) {
    Json json;
    json.Open('{');
    ListJson(json, "waveforms", render::kWaveformNames);
    ListJson(json, "envelopes", render::kEnvelopeNames);
    ListJson(json, "pitchModes", render::kPitchModeNames);
    ListJson(json, "switches", render::kSwitchCaptions);
    json.Field("templates").Open('[');
    for (const render::SoundTemplate& t : render::kSoundTemplates) {
      json.Open('{');
      json.Field("button").Text(t.button);
      json.Field("caption").Text(t.caption);
      json.Field("tooltip").Text(t.tooltip);
      json.Field("waveform").Number(t.waveform);
      json.Field("envelope").Number(t.envelope);
      json.Field("pitchMode").Number(t.pitchMode);
      json.Field("waveVariation").Bool(t.waveVariation);
      json.Field("bigChange").Bool(t.bigChange);
      json.Field("recipe").Text("--template " + std::string(t.button));
      json.Close('}');
    }
    json.Close(']').Close('}');
    reply.Text(json.Out());
  });
}

// The first sound of `kivora-render --random --seed SEED`.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_random(const char* seed, std::size_t seedSize) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    kivora_sound* made = nullptr;
    Check(kivora_sound_random(SeedOf(seed, seedSize), &made));
    const std::unique_ptr<kivora_sound, SoundFree> owned(made);
    reply.Text(RecipeOf(made));
  });
}

// The first sound of `kivora-render RECIPE --mutate --seed SEED`.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_mutate(const char* recipe, std::size_t recipeSize, const char* seed,
                                              std::size_t seedSize) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const auto base = Parsed(TextOf(recipe, recipeSize));
    kivora_sound* made = nullptr;
    Check(kivora_sound_mutate(base.get(), SeedOf(seed, seedSize), &made));
    const std::unique_ptr<kivora_sound, SoundFree> owned(made);
    reply.Text(RecipeOf(made));
  });
}

// The recipes of `kivora-render RECIPE --mutate --seed SEED --count COUNT`,
// as a JSON list.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_variations(const char* recipe, std::size_t recipeSize, const char* seed,
                                                  std::size_t seedSize, int count) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    const auto base = Parsed(TextOf(recipe, recipeSize));
    std::vector<kivora_sound*> made(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    Check(kivora_sound_variations(base.get(), SeedOf(seed, seedSize), made.size(), made.data()));
    std::vector<std::unique_ptr<kivora_sound, SoundFree>> owned;
    for (kivora_sound* one : made) owned.emplace_back(one);
    Json json;
    json.Open('[');
    for (const auto& one : owned) json.Text(RecipeOf(one.get()));
    json.Close(']');
    reply.Text(json.Out());
  });
}

// The default template's buffer as floats at `rate`, interleaved over
// `channels`; `seed` (when not empty) replaces the recipe's noise seed.
// Another rate than the buffer's goes through the module's own resampler:
// close to kivora-render's libsoxr, not its bits.
EMSCRIPTEN_KEEPALIVE Reply* kivora_web_render_float(const char* recipe, std::size_t recipeSize, int channels,
                                                    const char* seed, std::size_t seedSize, int rate) {
  using namespace kivora::web;
  return Guarded([&](ReplyMaker& reply) {
    auto sound = Parsed(TextOf(recipe, recipeSize));
    if (seedSize != 0) {
      kivora_sound* seeded = nullptr;
      Check(kivora_sound_with_seed(sound.get(), SeedOf(seed, seedSize), &seeded));
      sound.reset(seeded);
    }
    const kivora_format format = kivora_format_default();
    float* samples = nullptr;
    std::size_t frames = 0;
    Check(kivora_render_float(sound.get(), format.sample_rate, 1, &samples, &frames));
    const std::unique_ptr<void, Free> owned(samples);
    const std::vector<float> converted = kivora::sound::Resample(std::span<const float>(samples, frames),
                                                                 format.sample_rate, static_cast<std::uint32_t>(rate));
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t size = converted.size() * width * sizeof(float);
    auto* interleaved = static_cast<float*>(std::malloc(std::max<std::size_t>(size, 1)));
    if (!interleaved) throw std::bad_alloc();
    for (std::size_t k = 0; k < converted.size(); ++k) std::fill_n(interleaved + k * width, width, converted[k]);
    reply.Data(interleaved, size);
    reply.Numbers(rate, static_cast<double>(converted.size()));
  });
}

}  // extern "C"
