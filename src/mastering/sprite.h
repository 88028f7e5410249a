// A sound bank ("audio sprite"): every sound of a batch in one audio file,
// in order, with silence between, and a JSON map of where each one lies. The
// map is read by howler.js (`sprite: {name: [offset_ms, duration_ms]}`) and
// by the audiosprite / Phaser form (`spritemap: {name: {start, end, loop}}`
// in seconds); times are written so that time × rate gives the exact frame.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::mastering {

struct SpriteEntry {
  std::string name;
  std::size_t start = 0;   // first frame in the bank
  std::size_t frames = 0;  // length in frames
};

// Lays the sounds of `lengths` frames one after another, `gap` frames of
// silence between two of them, and returns where each one starts.
std::vector<std::size_t> SpriteStarts(const std::vector<std::size_t>& lengths, std::size_t gap);

// The JSON map for the bank file `audioFile` (its name as the page loads it).
std::string SpriteJson(const std::vector<SpriteEntry>& entries, int rate, std::string_view audioFile);

}  // namespace kivora::mastering
