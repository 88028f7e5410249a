// The sounds one run makes: one, the nineteen templates, or K random draws,
// each with its settings, the seed its noise starts from and its file name.
// Also the one line of options that reproduces a sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "render/noise.h"
#include "render/sound_parameters.h"

namespace kivora::cli {

struct SoundJob {
  render::SoundParameters params;
  // The "Noise" generator's seed; none: its start state, as in a fresh
  // process. A file of a batch therefore equals the single render of its
  // recipe.
  std::optional<std::uint64_t> noiseSeed;
  std::string fileName;  // for a batch: <button>-<caption>.<ext> or random-<seed>-<k>.<ext>
};

// A sound's own noise generator: from its seed, or from the state a fresh
// process starts from, so that each sound's bytes are those of its single
// render whatever else renders beside it.
render::NoiseGenerator NoiseFor(const SoundJob& job);

// Every setting drawn evenly from `seed`, the same forever for the same seed.
render::SoundParameters RandomParameters(std::uint64_t seed);

// `randomSeed` is --seed when given, else a fresh one; used with --random
// only. Sound k (1-based) of --random is drawn from and its noise seeded by
// randomSeed + k - 1, so it equals --random --seed <that> alone. Every
// template of --all-templates shares --seed (or the start state).
std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed);

// "--waveform Saw --envelope フェードアウト ... --seed 7": the options that
// give the same sound from the default settings, quoted for a POSIX shell
// where a text needs it.
std::string Recipe(const SoundJob& job);

// A name that every common file system takes: path separators, the
// characters Windows forbids, controls and spaces become '_'.
std::string SafeFileName(std::string_view name);

}  // namespace kivora::cli
