// The sounds one run makes: one, the nineteen templates, K random draws or
// K steps from given settings, each with its settings, the seed its noise
// starts from, its export format and its file name. Also the one line of
// options that reproduces a sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "recipe/command_line.h"
#include "render/noise.h"
#include "render/sound_parameters.h"
#include "render/audible.h"
#include "render/variation.h"

namespace kivora::cli {

struct SoundJob {
  // Its settings, the "Noise" generator's seed (none: its start state, as in
  // a fresh process, so a file of a batch equals the single render of its
  // recipe) and its export options as given (--format, --container or a
  // recipe line's; printed in the recipe, so running it writes the same
  // file; without a container the file name's extension, or -o's, decides).
  recipe::Recipe recipe;
  std::string fileName;  // for a batch: <button>-<caption>.<ext> or random-<seed>-<k>.<ext>
};

using render::RandomParameters;

// A sound's own noise generator: from its seed, or from the state a fresh
// process starts from, so that each sound's bytes are those of its single
// render whatever else renders beside it.
render::NoiseGenerator NoiseFor(const SoundJob& job);

// `randomSeed` is --seed when given, else a fresh one; used with --random
// and --mutate only. Sound k (1-based) of --random is drawn from and its
// noise seeded by randomSeed + k - 1, so it equals --random --seed <that>
// alone; --mutate likewise steps from the settings given. Every template of
// --all-templates shares --seed (or the start state).
// --mutate's files each sound unlike the settings given and unlike each
// other, and --random --audible's are never silent, for renders of N = n
// (the template's): a draw that fails is drawn again from its seed's own
// attempts (render/audible.h).
std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed,
                                   std::int32_t n = 11024);  // the bundled wav.wav's N

// "--waveform Saw --envelope フェードアウト ... --seed 7 --format ...": the
// options that give the same file from the default settings, quoted for a
// POSIX shell where a text needs it.
std::string Recipe(const SoundJob& job);

// What an Ogg stream's serial number is drawn from: the recipe, and in a
// batch the file's name too.
std::string StreamName(const SoundJob& job, bool inBatch);

// A name that every common file system takes: path separators, the
// characters Windows forbids, controls and spaces become '_', and so do
// leading dots (".." is "__", ".hidden" "_hidden") and a trailing one.
std::string SafeFileName(std::string_view name);

}  // namespace kivora::cli
