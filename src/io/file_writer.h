// Writes a whole file so that a failure never leaves a part of it, resolving
// the path as the kernel does for any other program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace kivora::io {

// Writes the bytes as a new file in the target's folder and puts it in place
// only once it is complete and on disk, so a failed write leaves an existing
// file intact and a reader sees the old file or the whole new one. The new
// file takes the replaced one's mode, ACL and extended attributes, and its
// owner and group where the process may set them; set-user-ID and
// set-group-ID are dropped. A file with other hard links, in a folder the
// process cannot add to, or whose attributes cannot be carried over, is
// overwritten in place after its new size has been reserved, so a full disk
// refuses the write and leaves the file as it was.
// The kernel follows symbolic links (fs.protected_symlinks applies): the
// file a link names is written (created when the link dangles) and the link
// kept. A file the user may not write is refused ("Permission denied"), as
// cp refuses it, even where the folder would allow a replacement. A new
// file gets mode 0666 less the umask. Anything but a regular
// file is refused. Throws WriteError with the path and the system's reason
// (a link loop: "Too many levels of symbolic links").
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The same, except that a FIFO, character device or socket at the path takes
// the bytes as a stream (the same node that was examined, never one put in
// its place meanwhile). A FIFO is opened as a shell redirect opens it, so
// fs.protected_fifos refuses one another user planted in a sticky folder.
void WriteFileOrStream(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// WriteFileAtomically for one file of a batch: when the name in its folder
// is a symbolic link, it is followed only if the link or the folder belongs
// to the user, in any folder (the kernel guards sticky folders only);
// otherwise the file is refused with "Permission denied".
void WriteBatchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kivora::io
