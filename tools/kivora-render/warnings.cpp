/*
 * Builds the text of the warnings about a written sound and about its wave template, and returns
 * the lines without printing them. SoundWarnings works from the export report, then the silence
 * flag, then the options the command line gave. For those options it lists the ones moved from
 * their defaults, asks render::Reads whether the render uses each, and has WhyNotRead word the
 * reason when it does not. TemplateWarnings needs only the template's format and the options.
 * Nothing is kept between calls.
 */
#include "warnings.h"

#include <cstdio>
#include <optional>

#include "recipe/values.h"
#include "render/inputs.h"

namespace kivora::cli {

namespace {

using render::Setting;

constexpr const char* kNoPitch = "the \"Noise\" waveform has no pitch";

// Why a setting the render does not read changes nothing, in the words of
// the options.
std::string WhyNotRead(const render::SoundParameters& p, Setting setting) {
  // Reads is not asked again here: the caller must already know the setting is unread, or the
  // reason is false. BigChange, Vcf and Pitch share the default, and so would a setting newly
  // added to GivenSettings without a case of its own.
  switch (setting) {
    case Setting::PitchMode:
      return p.bigChange ? "\"大変化\" (--big-change) replaces the pitch mode" : kNoPitch;
    case Setting::Bpo:
      return p.bigChange ? kNoPitch : "\"b.po\" acts only with --big-change";
    case Setting::VcfLevel:
      return p.vcf ? "with the \"Noise\" waveform only --resonance reads it"
                   : "the VCF level acts only with --vcf or --resonance";
    default:
      return kNoPitch;
  }
}

struct GivenSetting {
  Setting setting;
  const char* option;
  bool given;
};

// The settings given away from their start-up values: a recipe line names
// every slider and the pitch mode, and their defaults change nothing anyway.
std::vector<GivenSetting> GivenSettings(const SettingOverrides& g) {
  // A default-constructed SoundParameters supplies the start-up values, so a --pitch equal to its
  // default counts as not given. The switches are not compared: being on is enough.
  const render::SoundParameters start;
  return {
      {Setting::PitchMode, "--pitch-mode", g.pitchMode.has_value() && *g.pitchMode != start.pitchMode},
      {Setting::BigChange, "--big-change", g.bigChange},
      {Setting::Bpo, "--bpo", g.bpo},
      {Setting::Vcf, "--vcf", g.vcf},
      {Setting::Pitch, "--pitch", g.pitch.has_value() && *g.pitch != start.pitch},
      {Setting::VcfLevel, "--vcf-level", g.vcfLevel.has_value() && *g.vcfLevel != start.vcfLevel},
  };
}

std::string OneDecimal(double value) {
  char text[32];
  // snprintf cuts a huge value to 31 characters instead of overrunning the buffer; -16.04 gives
  // "-16.0".
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::vector<std::string> SoundWarnings(const std::string& label, const SoundJob& job, const RenderOptions& options,
                                       const SoundNotes& notes) {
  std::vector<std::string> lines;
  if (options.quiet) return lines;
  if (notes.exported.clipped > 0) {
    lines.push_back(label + ": " + std::to_string(notes.exported.clipped) +
                    " samples clipped; lower the level with --gain or use --norm");
  }
  if (notes.silent) {
    lines.push_back(label + ": the sound is silent (every sample at one level)" +
                    std::string(options.random && !options.audible ? "; --audible draws again" : ""));
  }
  // Both optionals are dereferenced below, so both must be set.
  if (notes.exported.heldAtLufs && job.recipe.finish.loudness) {
    const recipe::Decibels ceiling = job.recipe.finish.truePeak.value_or(recipe::kDefaultTruePeak);
    lines.push_back(label + ": the true-peak ceiling " + ceiling.Text() + " dBTP holds the sound at " +
                    OneDecimal(*notes.exported.heldAtLufs) + " LUFS, below --loudness " + job.recipe.finish.loudness->Text());
  }
  // Drawn settings are the draw's, and recipe files are mostly lines this
  // program printed: only what the command line gives is checked.
  if (!options.random && !options.mutate && !options.recipesFile) {
    for (const GivenSetting& s : GivenSettings(job.recipe.overrides)) {
      if (s.given && !render::Reads(job.recipe.params, s.setting)) {
        lines.push_back(label + ": " + s.option + " cannot change this sound: " + WhyNotRead(job.recipe.params, s.setting));
      }
    }
  }
  return lines;
}

std::vector<std::string> TemplateWarnings(const sound::SoundPlan& plan, const RenderOptions& options) {
  if (options.quiet || options.recipe.format || options.raw) return {};
  const int bits = plan.format.bitsPerSample;
  const int channels = plan.format.channels;
  // One byte per frame here, so the 8-bit bytes and the frames coincide.
  if (bits == 8 && channels == 1) return {};
  // The buffer holds B bytes, B the template's rate: 1 / blockAlign seconds.
  const int block = plan.format.blockAlign;
  // For 16-bit stereo at 44100, 44100 bytes over a block of 4 make 11025 frames, a quarter of a
  // second; a block of 6 gives "1/6 second".
  const std::string length = block == 2 ? "half a second" : block == 4 ? "a quarter of a second"
                                                                       : "1/" + std::to_string(block) + " second";
  const std::string shape = std::to_string(bits) + "-bit " + (channels == 1 ? "mono" : channels == 2 ? "stereo"
                                                              : std::to_string(channels) + "-channel");
  return {"the wave template is " + shape + ": as in the window, the file holds the 8-bit sound's bytes as " +
          shape + " frames, " + length + " of them; --format RATE,BITS,CHANNELS converts the sound instead"};
}

}  // namespace kivora::cli
