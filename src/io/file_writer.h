// Writes a whole file so that a failure never leaves a part of it, resolving
// the path as the kernel does for any other program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// Files written as one set, for a batch: the safe writes of WriteBatchFile
// with one sync for many files instead of one each.
// Add writes a file's bytes into its new file beside the name, not yet
// synced nor in place; Commit syncs all the files added since the last
// Commit together (the write-back of all started at once, then an fsync
// each, the first of which commits the journal for all), then puts each in
// place and syncs each folder once. Until a file is put in place its name
// keeps the old file (or none), so a crash at any time leaves every name
// with its old file or its whole new one. A file that must be overwritten
// in place is written and synced by Add itself. Each added file holds a
// descriptor and its bytes until Commit. Add and Commit may be called from
// several threads.
class FileSet {
 public:
  FileSet();
  // What was added and not committed is dropped; no name changes.
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Throws WriteError for this file alone. `key` names it in Commit's failures.
  // The bytes are written at once: the caller may reuse their memory.
  void Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::size_t key);
  // The files added and not yet committed.
  std::size_t Pending();
  // Puts them in place; the keys of those that failed, with the reason.
  std::vector<std::pair<std::size_t, std::string>> Commit();

 private:
  struct Staged;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Staged>> staged_;
};

}  // namespace kivora::io
