// Writes sound buffers as RIFF WAVE files: the 16-byte format chunk first,
// then the data chunk, so a saved file can serve as wav.wav.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "audio/wave_format.h"

namespace kivora::audio {

// The complete file image: "RIFF", "WAVE", a "fmt " chunk of the six format
// fields, and a "data" chunk of `data` with a pad byte when its length is
// odd. Throws WriteError when `data` is too long for a RIFF size field.
std::vector<std::uint8_t> EncodeWaveFile(const WaveFormat& format, std::span<const std::uint8_t> data);

// Writes to a temporary file in the target's folder and renames it into
// place, so a failed write leaves an existing file intact; the replaced
// file's mode carries over, and its owner and group where the process may
// set them. A file with other hard links, or in a folder the process cannot
// add to, is overwritten in place once the whole content is ready.
// Through a symbolic link the file it names is written (created when the
// link dangles) and the link kept. Throws WriteError with the path and the
// system's reason (a link loop: "Too many levels of symbolic links").
void WriteWaveFile(const std::filesystem::path& path, const WaveFormat& format,
                   std::span<const std::uint8_t> data);

// The same write for any bytes (the batch renderer's raw output). A new
// file gets mode 0666 less the umask.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kivora::audio
