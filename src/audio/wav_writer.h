// Writes sound buffers as RIFF WAVE files: the 16-byte format chunk first,
// then the data chunk, so a saved file can serve as wav.wav.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "audio/wave_format.h"

namespace kivora::audio {

// The complete file image.
std::vector<std::uint8_t> EncodeWaveFile(const WaveFormat& format, std::span<const std::uint8_t> data);

// Writes to a temporary file in the target's folder and renames it into
// place, so a failed write leaves an existing file intact. Throws WriteError
// with the path and the system's reason.
void WriteWaveFile(const std::filesystem::path& path, const WaveFormat& format,
                   std::span<const std::uint8_t> data);

}  // namespace kivora::audio
