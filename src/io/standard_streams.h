// Standard input and output as a program's file names reach them: by what
// a name opens, not by how it is spelled, so a closed descriptor is an error
// under every name.
#pragma once

#include <filesystem>

namespace kivora::io {

// Gives each closed standard descriptor (0, 1, 2) a stand-in that can be
// neither read nor written, so using it fails with "Bad file descriptor"
// and no file opened later takes its number. For programs: call it first.
void HoldClosedStandardDescriptors() noexcept;

// Whether `path` names the stream on descriptor `fd` (0 or 1): one of its
// names (/dev/stdout, /dev/fd/1, /proc/self/fd/1, however many slashes and
// dots), or any name of the same pipe, socket, terminal or device.
bool NamesStandardStream(const std::filesystem::path& path, int fd);

}  // namespace kivora::io
