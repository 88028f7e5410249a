// The sound settings as the page's JavaScript holds them: one object with a
// field per control, the names SoundParameters gives them.
#pragma once

#include <emscripten/val.h>

#include "render/sound_parameters.h"

namespace kivora::web {

inline emscripten::val SettingsValue(const render::SoundParameters& p) {
  emscripten::val settings = emscripten::val::object();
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
  return settings;
}

}  // namespace kivora::web
