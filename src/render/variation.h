// Settings drawn from a seed: a whole random sound, or a small step away
// from given settings. The window's random and mutate and kivora-render's
// --random and --mutate draw here, so one seed means one sound everywhere.
// The order of the draws is part of what a seed means: never change it.
#pragma once

#include <cstdint>

#include "render/sound_parameters.h"

namespace kivora::render {

// Every setting drawn evenly: waveform, envelope, pitch mode, the five
// switches, then both sliders.
SoundParameters RandomParameters(std::uint64_t seed);

// One to three different settings changed, each by a small step: the pitch
// slider by 7, 14 or 21 and the VCF slider by 5 to 25 (in steps of 5; away
// from an end the step would pass), a switch turned over, a list moved to
// another entry. The sliders are picked most often (pitch 4 in 15, VCF 3 in
// 15, each list and switch 1 in 15), since they change a sound least. The
// result always differs from `base`.
SoundParameters MutateParameters(const SoundParameters& base, std::uint64_t seed);

}  // namespace kivora::render
