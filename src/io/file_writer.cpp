// A file is written under a temporary name beside the target, given the
// owner, group and mode of the file it replaces, flushed to disk and renamed
// over the target, so a reader sees either the old file or the whole new
// one, never a part. Where a new file could not be the same file to its
// users (a second hard link, a folder that takes no new names), the old file
// is overwritten in place instead: it keeps its identity, not the atomicity.
// Symbolic links are followed to the file they name and kept.
#include "io/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "io/errors.h"
#include "io/posix_file.h"

namespace kivora::io {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
  throw WriteError("cannot write " + Quoted(path) + ": " + reason);
}

// Root may set both; others may set a group they are in. What may not be
// set stays the user's, as on any new file.
void CopyOwner(int fd, const struct stat& mine, const struct stat& old) noexcept {
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0 || mine.st_gid == old.st_gid) return;
  if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not a group of the user's: the file keeps the user's group.
  }
}

// The temporary file beside the target; removed unless it was renamed into
// place.
class TemporaryFile {
 public:
  // Messages name `shown`, the path the caller gave. Returns nothing, and
  // the system's error in `error`, when the folder refuses a new file.
  static std::optional<TemporaryFile> Create(const std::filesystem::path& target,
                                             const std::filesystem::path& shown, int& error) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (unsigned attempt = 0;; ++attempt) {
      std::filesystem::path path = folder / TemporaryName(attempt);
      // Mode 0666 here lets the kernel apply the umask (and any default ACL).
      UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.Valid()) return TemporaryFile(target, shown, std::move(path), std::move(fd));
      error = errno;
      if (error != EEXIST || attempt == 100) return std::nullopt;
    }
  }

  ~TemporaryFile() {
    fd_.Reset();
    if (!renamed_ && !path_.empty()) ::unlink(path_.c_str());
  }

  TemporaryFile(TemporaryFile&& other) noexcept
      : target_(other.target_), shown_(other.shown_), path_(std::exchange(other.path_, {})),
        fd_(std::move(other.fd_)), renamed_(other.renamed_) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;

  // Gives the new file the permission bits of the one it replaces, and its
  // owner and group as far as the process may set them (root: both; others:
  // a group of their own).
  void TakeIdentityOf(const struct stat& old) {
    struct stat mine {};
    if (::fstat(fd_.Get(), &mine) != 0) Fail(shown_, SystemReason(errno));
    // Before fchmod: a change of owner clears the set-user-ID and set-group-ID
    // bits.
    CopyOwner(fd_.Get(), mine, old);
    if (::fchmod(fd_.Get(), old.st_mode & 07777) != 0) Fail(shown_, SystemReason(errno));
  }

  void Write(std::span<const std::uint8_t> bytes) {
    if (const int error = WriteAll(fd_.Get(), bytes); error != 0) Fail(shown_, SystemReason(error));
  }

  void Commit() {
    while (::fsync(fd_.Get()) != 0) {
      if (errno != EINTR) Fail(shown_, SystemReason(errno));
    }
    // close can report a delayed write error (network file systems); it is
    // not retried, since Linux has released the descriptor either way.
    const int closed = ::close(fd_.Release());
    if (closed != 0 && errno != EINTR) Fail(shown_, SystemReason(errno));
    if (::rename(path_.c_str(), target_.c_str()) != 0) Fail(shown_, SystemReason(errno));
    renamed_ = true;
  }

 private:
  TemporaryFile(const std::filesystem::path& target, const std::filesystem::path& shown, std::filesystem::path path,
                UniqueFd fd)
      : target_(target), shown_(shown), path_(std::move(path)), fd_(std::move(fd)) {}

  const std::filesystem::path& target_;
  const std::filesystem::path& shown_;
  std::filesystem::path path_;
  UniqueFd fd_;
  bool renamed_ = false;
};

// As many links as the kernel follows in one path.
constexpr int kMaxLinkHops = 40;

// The path the bytes land on: `path` itself, or through symbolic links the
// file at the end of the chain, which a dangling link names without it
// existing yet. The links stay as they are; a chain that never ends is a
// loop and refused with the system's reason.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ELOOP) Fail(path, SystemReason(errno));
      return current;  // a new file, or a failure the write reports
    }
    if (!S_ISLNK(info.st_mode)) return current;
    if (hops == kMaxLinkHops) Fail(path, SystemReason(ELOOP));
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) Fail(path, error.message());
    // A relative link is relative to the folder that holds it.
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
}

// Rewrites the file itself, for when a new file renamed over it would not be
// the same file to everyone who uses it (another hard link, a folder that
// takes no new names). The whole content is ready before the file is
// touched; the old bytes are overwritten, the rest cut off, then flushed.
void WriteInPlace(const std::filesystem::path& target, const std::filesystem::path& shown,
                  std::span<const std::uint8_t> bytes) {
  // O_NONBLOCK and O_NOFOLLOW: should the name have become a FIFO or a link
  // since it was examined, the open neither waits nor follows.
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.Valid()) Fail(shown, SystemReason(errno));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) Fail(shown, SystemReason(errno));
  if (!S_ISREG(info.st_mode)) Fail(shown, "not a regular file");
  if (const int error = WriteAll(fd.Get(), bytes); error != 0) Fail(shown, SystemReason(error));
  while (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
    if (errno != EINTR) Fail(shown, SystemReason(errno));
  }
  while (::fsync(fd.Get()) != 0) {
    if (errno != EINTR) Fail(shown, SystemReason(errno));
  }
  const int closed = ::close(fd.Release());
  if (closed != 0 && errno != EINTR) Fail(shown, SystemReason(errno));
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target = FollowLinks(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // Renaming over a device, FIFO or socket would swap the node itself (as
  // root, /dev/null for a regular file), so only regular files are replaced.
  if (exists && S_ISDIR(old.st_mode)) Fail(path, SystemReason(EISDIR));
  if (exists && !S_ISREG(old.st_mode)) Fail(path, "not a regular file");
  if (exists && old.st_nlink > 1) {
    WriteInPlace(target, path, bytes);
    return;
  }

  int error = 0;
  std::optional<TemporaryFile> file = TemporaryFile::Create(target, path, error);
  if (!file) {
    if (exists && (error == EACCES || error == EPERM)) {
      WriteInPlace(target, path, bytes);
      return;
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fail(path, SystemReason(error) + " (creating a temporary file in " + Quoted(folder) + ")");
  }
  if (exists) file->TakeIdentityOf(old);
  file->Write(bytes);
  file->Commit();
}

}  // namespace kivora::io
