// Writes sound buffers as RIFF WAVE files: the 16-byte format chunk first,
// then the data chunk, so a saved file can serve as wav.wav.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "sound/wave_format.h"

namespace kivora::sound {

// The complete file image: "RIFF", "WAVE", a "fmt " chunk of the six format
// fields, and a "data" chunk of `data` with a pad byte when its length is
// odd. Throws WriteError when `data` is too long for a RIFF size field.
std::vector<std::uint8_t> EncodeWaveFile(const WaveFormat& format, std::span<const std::uint8_t> data);

// Appends that image's 44 bytes before the data, for a data chunk of
// `dataBytes` bytes (the caller appends them and the pad byte). Throws
// WriteError as EncodeWaveFile does.
void AppendWaveHeader(const WaveFormat& format, std::size_t dataBytes, std::vector<std::uint8_t>& out);

// Writes the file image with io::WriteFileAtomically: a failed write leaves
// an existing file intact. Throws WriteError with the path and the system's
// reason.
void WriteWaveFile(const std::filesystem::path& path, const WaveFormat& format,
                   std::span<const std::uint8_t> data);

}  // namespace kivora::sound
