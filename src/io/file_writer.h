// Writes a whole file so that a failure never leaves a part of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace kivora::io {

// Writes to a temporary file in the target's folder and renames it into
// place, so a failed write leaves an existing file intact; the replaced
// file's mode carries over, and its owner and group where the process may
// set them. A file with other hard links, or in a folder the process cannot
// add to, is overwritten in place once the whole content is ready.
// Through a symbolic link the file it names is written (created when the
// link dangles) and the link kept. A new file gets mode 0666 less the umask.
// Throws WriteError with the path and the system's reason (a link loop:
// "Too many levels of symbolic links").
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kivora::io
