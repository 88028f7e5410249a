// Which settings a sound's render reads at all, from the list rows: the
// waveform's phase reads the pitch factor f and the pitch slider, the
// "Resonance" switch reads f and the VCF level, and f itself is made by the
// pitch mode unless "大変化" replaces it, by "b.po" only under "大変化", and
// by the "VCF" cap. A setting the render does not read cannot change the
// sound, so a user who sets it can be told (kivora-render's warnings, the
// variations that must differ from their base).
#pragma once

#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::render {

enum class Setting {
  Waveform, Envelope, PitchMode, WaveVariation, BigChange, Bpo, Vcf, Resonance, Pitch, VcfLevel,
};
inline constexpr int kSettingCount = 10;

// Whether the render of `params` reads `setting`: when it does not, every
// value of that setting gives the same samples (for "Noise", from the same
// generator state).
bool Reads(const SoundParameters& params, Setting setting) noexcept;

}  // namespace kivora::render
