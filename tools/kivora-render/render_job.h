// One run of kivora-render after its command line is parsed: read and check
// the wave template, render, lay the bytes out as saving does, write them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options.h"

namespace kivora::cli {

// The whole output in memory: the WAV image, or the N + 1 samples for
// --raw. Throws audio::SoundError.
std::vector<std::uint8_t> BuildOutput(const RenderOptions& options);

// Writes the bytes to `output`: "-" is standard output, an existing device
// or FIFO takes them as a stream, and a file is replaced only once all the
// bytes are on disk, so a failure leaves no partial file. Throws WriteError.
void WriteOutput(const std::string& output, std::span<const std::uint8_t> bytes);

}  // namespace kivora::cli
