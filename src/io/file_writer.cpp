// The kernel resolves the path: the name is opened with O_PATH (following
// links as any program's open does, so fs.protected_symlinks and folder
// permissions apply), and everything after works relative to a descriptor
// of the folder that holds the file, checking by inode that the name still
// means the file that was examined.
// A replacement is written as an unnamed file (O_TMPFILE) where the file
// system allows, else under a hidden temporary name, given the identity of
// the file it replaces, flushed to disk and linked or renamed into place.
// Where a new file could not be the same file to its users (a second hard
// link, a folder that takes no new names, attributes that cannot be copied),
// the old file is overwritten in place instead, after its new size is
// reserved: it keeps its identity, not the atomicity.
#include "io/file_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/errors.h"
#include "io/posix_file.h"
#include "io/signal_cleanup.h"

namespace kivora::io {

namespace {

constexpr const char* kNameChanged = "the name changed while it was being written";

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) { throw WriteError(path, reason); }

[[noreturn]] void FailWithErrno(const std::filesystem::path& path) { Fail(path, SystemReason(errno)); }

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The open file itself, by its descriptor, whatever its names are now.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

template <typename Call>
int RetryInterrupted(Call call) noexcept {
  int result = 0;
  do result = call();
  while (result != 0 && errno == EINTR);
  return result;
}

// ---- Where the bytes go ---------------------------------------------------

struct Destination {
  std::filesystem::path shown;  // as the caller gave it, for messages
  std::filesystem::path folderShown;
  UniqueFd folder;                 // O_PATH of the folder that holds the file
  std::string name;                // the file's name in that folder
  UniqueFd node;                   // the existing node, when there is one
  std::optional<struct stat> old;  // what it was when examined
  bool created = false;            // made just now where a dangling link pointed
};

UniqueFd OpenFolder(const std::filesystem::path& folder, const std::filesystem::path& shown) {
  UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) FailWithErrno(shown);
  return fd;
}

// The entry itself (a link is not followed); nothing when there is none.
std::optional<struct stat> EntryAt(int folder, const std::string& name, const std::filesystem::path& shown) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return info;
  if (errno != ENOENT) FailWithErrno(shown);
  return std::nullopt;
}

// Finds the folder and name that hold d.node where the kernel's link
// following ended, and checks that the name still holds it.
void LocateThroughLinks(Destination& d) {
  std::array<char, PATH_MAX> text{};
  const ssize_t length = ::readlink(DescriptorPath(d.node.Get()).c_str(), text.data(), text.size() - 1);
  if (length < 0) FailWithErrno(d.shown);
  const std::filesystem::path real(std::string(text.data(), static_cast<std::size_t>(length)));
  d.folderShown = real.parent_path();
  d.folder = OpenFolder(d.folderShown, d.shown);
  d.name = real.filename();
  const std::optional<struct stat> there = EntryAt(d.folder.Get(), d.name, d.shown);
  if (!there || !SameFile(*there, *d.old)) Fail(d.shown, kNameChanged);
}

void Examine(Destination& d) {
  struct stat info {};
  if (::fstat(d.node.Get(), &info) != 0) FailWithErrno(d.shown);
  if (S_ISDIR(info.st_mode)) Fail(d.shown, SystemReason(EISDIR));
  d.old = info;
}

// In a sticky folder anyone may write (/tmp), another user's file is opened
// for writing the way a shell redirect opens it, so the kernel's
// fs.protected_regular and the file's own permissions decide, as they would
// for `> file`. The open changes nothing.
void CheckPlantedFile(const Destination& d) {
  struct stat folder {};
  if (::fstat(d.folder.Get(), &folder) != 0) FailWithErrno(d.shown);
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || d.old->st_uid == ::geteuid()) return;
  const UniqueFd probe(
      ::openat(d.folder.Get(), d.name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!probe.Valid()) Fail(d.shown, errno == ELOOP ? kNameChanged : SystemReason(errno));
  struct stat info {};
  if (::fstat(probe.Get(), &info) != 0) FailWithErrno(d.shown);
  if (!SameFile(info, *d.old)) {
    // The name went away in between and the open made a new, empty file.
    if (info.st_size == 0 && info.st_uid == ::geteuid()) ::unlinkat(d.folder.Get(), d.name.c_str(), 0);
    Fail(d.shown, kNameChanged);
  }
}

// In a batch's folder a symbolic link is followed only when it is the
// user's own or the folder is: the kernel protects only sticky folders, and
// a batch into a folder another user can write would otherwise write
// wherever that user's link points. The link's text is read once and
// followed from the folder, so a link swapped in meanwhile is not followed.
std::optional<std::string> TrustedLinkText(int folder, const std::string& name, const std::filesystem::path& shown) {
  const std::optional<struct stat> entry = EntryAt(folder, name, shown);
  if (!entry || !S_ISLNK(entry->st_mode)) return std::nullopt;
  struct stat owner {};
  if (::fstat(folder, &owner) != 0) FailWithErrno(shown);
  if (entry->st_uid != ::geteuid() && owner.st_uid != ::geteuid()) {
    Fail(shown, SystemReason(EACCES) + " (a symbolic link of another user's, not followed in a batch)");
  }
  std::array<char, PATH_MAX> text{};
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size() - 1);
  if (length < 0) FailWithErrno(shown);
  const std::optional<struct stat> again = EntryAt(folder, name, shown);
  if (!again || !SameFile(*again, *entry)) Fail(shown, kNameChanged);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// A FIFO is opened for writing as a shell redirect opens it (O_CREAT), so
// the kernel's fs.protected_fifos keeps out one that another user planted in
// a sticky folder. The writer's end when a reader is there already.
UniqueFd OpenFifoAsShellDoes(const Destination& d) {
  UniqueFd probe(
      ::openat(d.folder.Get(), d.name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!probe.Valid()) {
    if (errno == ENXIO) return {};  // no reader yet: waited for by the caller's open
    Fail(d.shown, errno == ELOOP ? kNameChanged : SystemReason(errno));
  }
  struct stat info {};
  if (::fstat(probe.Get(), &info) != 0) FailWithErrno(d.shown);
  if (!SameFile(info, *d.old)) {
    if (S_ISREG(info.st_mode) && info.st_size == 0 && info.st_uid == ::geteuid()) ::unlinkat(d.folder.Get(), d.name.c_str(), 0);
    Fail(d.shown, kNameChanged);
  }
  const int flags = ::fcntl(probe.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(probe.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) FailWithErrno(d.shown);
  return probe;
}

// A FIFO in a folder, not a pipe reached through /dev/fd.
bool IsNamed(int node) {
  std::array<char, 2> text{};
  return ::readlink(DescriptorPath(node).c_str(), text.data(), text.size()) > 0 && text[0] == '/';
}

// Where the node at d.folder/d.name lives once links are followed, checked
// by inode.
void Locate(Destination& d, const std::filesystem::path& path) {
  if (!d.folder.Valid()) d.folder = OpenFolder(d.folderShown, path);
  const std::optional<struct stat> here = EntryAt(d.folder.Get(), d.name, path);
  if (here && S_ISLNK(here->st_mode)) {
    LocateThroughLinks(d);
  } else if (!here || !SameFile(*here, *d.old)) {
    Fail(path, kNameChanged);
  }
}

Destination Resolve(const std::filesystem::path& path, bool batchLinks) {
  Destination d;
  d.shown = path;
  d.folderShown = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  d.name = path.filename();
  // What the opens below start from: the path, or in a batch the text of a
  // trusted link read from the folder.
  int from = AT_FDCWD;
  std::string opened = path.string();
  if (batchLinks) {
    d.folder = OpenFolder(d.folderShown, path);
    if (std::optional<std::string> text = TrustedLinkText(d.folder.Get(), d.name, path)) {
      from = d.folder.Get();
      opened = std::move(*text);
    }
  }
  d.node = UniqueFd(::openat(from, opened.c_str(), O_PATH | O_CLOEXEC));
  if (d.node.Valid()) {
    Examine(d);
    if (S_ISFIFO(d.old->st_mode) && IsNamed(d.node.Get())) Locate(d, path);
    if (!S_ISREG(d.old->st_mode)) return d;  // a stream, or refused by the caller
    if (!d.folder.Valid()) d.folder = OpenFolder(d.folderShown, path);
    const std::optional<struct stat> here = EntryAt(d.folder.Get(), d.name, path);
    if (here && S_ISLNK(here->st_mode)) {
      LocateThroughLinks(d);
    } else if (!here || !SameFile(*here, *d.old)) {
      Fail(path, kNameChanged);
    }
    CheckPlantedFile(d);
    return d;
  }
  if (errno != ENOENT) FailWithErrno(path);
  if (!d.folder.Valid()) d.folder = OpenFolder(d.folderShown, path);
  const std::optional<struct stat> here = EntryAt(d.folder.Get(), d.name, path);
  if (!here) return d;  // a new name
  if (!S_ISLNK(here->st_mode)) Fail(path, kNameChanged);
  // A dangling link: the kernel follows it to create the file it names,
  // which the new content then replaces.
  if (from == AT_FDCWD) {
    from = d.folder.Get();
    opened = d.name;
  }
  d.node = UniqueFd(::openat(from, opened.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!d.node.Valid()) FailWithErrno(path);
  d.created = true;
  Examine(d);
  if (!S_ISREG(d.old->st_mode)) Fail(path, kNameChanged);
  LocateThroughLinks(d);
  return d;
}

// ---- Attributes -----------------------------------------------------------

// They describe the old content or grant privileges: a write drops them.
bool DroppedOnWrite(std::string_view name) {
  return name == "security.capability" || name == "security.ima" || name == "security.evm";
}

// Names of the extended attributes (the access ACL among them); nothing
// when the file system has none.
std::optional<std::vector<std::string>> AttributeNames(const auto& list) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return std::nullopt;
    }
    std::vector<char> text(static_cast<std::size_t>(size));
    const ssize_t got = list(text.data(), text.size());
    if (got < 0 && errno == ERANGE) continue;  // grew in between
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += names.back().size() + 1) {
      names.emplace_back(text.data() + at);
    }
    return names;
  }
}

std::optional<std::vector<char>> AttributeValue(const auto& get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = get(value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Makes the extended attributes of `fresh` those of the old file: its
// access ACL (or none, not the folder's default), its user.* and other
// attributes. False when that cannot be done exactly.
bool CopyAttributes(int oldNode, int fresh) {
  const std::string oldPath = DescriptorPath(oldNode);
  const auto oldNames = AttributeNames([&](char* out, std::size_t size) { return ::listxattr(oldPath.c_str(), out, size); });
  const auto freshNames = AttributeNames([&](char* out, std::size_t size) { return ::flistxattr(fresh, out, size); });
  if (!oldNames || !freshNames) return false;
  for (const std::string& name : *freshNames) {
    // Security labels are the system's to give.
    if (name.starts_with("security.") || std::find(oldNames->begin(), oldNames->end(), name) != oldNames->end()) continue;
    if (::fremovexattr(fresh, name.c_str()) != 0) return false;
  }
  for (const std::string& name : *oldNames) {
    if (DroppedOnWrite(name)) continue;
    const auto value = AttributeValue(
        [&](void* out, std::size_t size) { return ::getxattr(oldPath.c_str(), name.c_str(), out, size); });
    if (!value) return false;
    const auto mine =
        AttributeValue([&](void* out, std::size_t size) { return ::fgetxattr(fresh, name.c_str(), out, size); });
    if (mine == value) continue;
    if (::fsetxattr(fresh, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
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

// The permission bits a rewrite keeps: not set-user-ID or set-group-ID,
// which would now lend their privilege to new content.
mode_t KeptMode(mode_t mode) noexcept { return mode & 01777; }

// ---- The new content ------------------------------------------------------

// A link to an unnamed file: without the capability to link a descriptor
// directly, through its /proc name.
int LinkUnnamed(int fd, int folder, const std::string& name) noexcept {
  if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  if (::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Renames within the folder; a new name is not put over one that appeared
// meanwhile, where the system can tell (EEXIST).
int Rename(int folder, const std::string& from, const std::string& to, bool newName) noexcept {
#ifdef RENAME_NOREPLACE
  if (newName) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;  // EINVAL: a file system without the flag
  }
#endif
  (void)newName;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// The replacement being written in the destination's folder: unnamed until
// complete where the file system allows, else under a temporary name that is
// removed unless it was renamed into place.
class NewFile {
 public:
  // Nothing, and the system's error in `error`, when the folder refuses a
  // new file.
  // `named`: whether a temporary name may be made when the file system has
  // no unnamed files.
  static std::optional<NewFile> Create(const Destination& d, bool named, int& error) {
    UniqueFd unnamed(::openat(d.folder.Get(), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (unnamed.Valid()) return NewFile(d, std::move(unnamed), {}, {});
    error = errno;
    // The file system has no unnamed files: a name is needed.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return std::nullopt;
    if (!named) return std::nullopt;
    for (unsigned attempt = 0;; ++attempt) {
      std::string name = TemporaryName(attempt);
      RemovedOnSignal registration(d.folder.Get(), name);
      // Mode 0666 here lets the kernel apply the umask (and any default ACL).
      UniqueFd fd(::openat(d.folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.Valid()) {
        registration.Created();
        return NewFile(d, std::move(fd), std::move(name), std::move(registration));
      }
      error = errno;
      if (error != EEXIST || attempt == 100) return std::nullopt;
    }
  }

  ~NewFile() {
    fd_.Reset();
    if (!placed_ && !name_.empty()) ::unlinkat(d_->folder.Get(), name_.c_str(), 0);
  }

  NewFile(NewFile&& other) noexcept
      : d_(other.d_), fd_(std::move(other.fd_)), name_(std::exchange(other.name_, {})),
        registration_(std::move(other.registration_)), placed_(other.placed_) {}
  NewFile& operator=(NewFile&&) = delete;

  // Gives the new file the owner and group of the one it replaces as far as
  // the process may set them (root: both; others: a group of their own), its
  // extended attributes and permission bits. False when the attributes
  // cannot be carried over.
  bool TakeIdentityOf(const struct stat& old, int oldNode) {
    struct stat mine {};
    if (::fstat(fd_.Get(), &mine) != 0) FailWithErrno(d_->shown);
    CopyOwner(fd_.Get(), mine, old);
    if (!CopyAttributes(oldNode, fd_.Get())) return false;
    // Last: the bits then agree with the ACL's mask as they did on the old
    // file, and a change of owner cleared nothing that is wanted.
    if (::fchmod(fd_.Get(), KeptMode(old.st_mode)) != 0) FailWithErrno(d_->shown);
    return true;
  }

  // Unsynced, the caller syncs the file system before the file is put in place.
  void Write(std::span<const std::uint8_t> bytes, bool sync = true) {
    if (const int error = WriteAll(fd_.Get(), bytes); error != 0) Fail(d_->shown, SystemReason(error));
    if (sync && RetryInterrupted([&] { return ::fsync(fd_.Get()); }) != 0) FailWithErrno(d_->shown);
  }

  // Starts writing the file back without waiting, so that the syncs of a set
  // of files overlap.
  void StartWriteBack() const noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd_.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  // The system's error, or 0.
  int Sync() const noexcept { return RetryInterrupted([&] { return ::fsync(fd_.Get()); }) == 0 ? 0 : errno; }

  // Puts the complete file at the destination's name: linked there when the
  // name is new, renamed over the old file when it still holds it. False
  // when the folder refuses to let the old file go (another user's in a
  // sticky folder, a mount point, an append-only folder); the temporary is
  // then removed when this object goes.
  bool PutInPlace() {
    if (name_.empty()) {
      if (!d_->old) {
        if (const int error = LinkUnnamed(fd_.Get(), d_->folder.Get(), d_->name); error != 0) {
          Fail(d_->shown, error == EEXIST ? kNameChanged : SystemReason(error));
        }
        placed_ = true;
        Close();
        return true;
      }
      NameForRename();
    }
    Close();
    if (d_->old) {
      const std::optional<struct stat> now = EntryAt(d_->folder.Get(), d_->name, d_->shown);
      if (!now || !SameFile(*now, *d_->old)) Fail(d_->shown, kNameChanged);
    }
    if (const int error = Rename(d_->folder.Get(), name_, d_->name, !d_->old); error != 0) {
      if (d_->old && (error == EPERM || error == EBUSY || error == EACCES)) return false;
      Fail(d_->shown, error == EEXIST ? kNameChanged : SystemReason(error));
    }
    placed_ = true;
    return true;
  }

 private:
  NewFile(const Destination& d, UniqueFd fd, std::string name, RemovedOnSignal registration)
      : d_(&d), fd_(std::move(fd)), name_(std::move(name)), registration_(std::move(registration)) {}

  // An unnamed file cannot be renamed over another: it gets a temporary
  // name first, for as short a time as possible.
  void NameForRename() {
    for (unsigned attempt = 0;; ++attempt) {
      std::string name = TemporaryName(attempt);
      RemovedOnSignal registration(d_->folder.Get(), name);
      const int error = LinkUnnamed(fd_.Get(), d_->folder.Get(), name);
      if (error == 0) {
        registration.Created();
        name_ = std::move(name);
        registration_ = std::move(registration);
        return;
      }
      if (error != EEXIST || attempt == 100) Fail(d_->shown, SystemReason(error));
    }
  }

  // close can report a delayed write error (network file systems); it is not
  // retried, since Linux has released the descriptor either way.
  void Close() {
    const int closed = ::close(fd_.Release());
    if (closed != 0 && errno != EINTR) FailWithErrno(d_->shown);
  }

  const Destination* d_;
  UniqueFd fd_;
  std::string name_;  // empty while unnamed
  RemovedOnSignal registration_;
  bool placed_ = false;
};

// ---- In place -------------------------------------------------------------

// Reserves the file's new size before a byte of it changes. When the space
// cannot be had, the size is put back and the old content is all there.
int ReserveSize(int fd, off_t oldSize, std::size_t newSize) noexcept {
  if (newSize == 0) return 0;
  const off_t size = static_cast<off_t>(newSize);
  if (RetryInterrupted([&] { return ::fallocate(fd, 0, 0, size); }) == 0) return 0;
  int error = errno;
  if ((error == EOPNOTSUPP || error == ENOSYS) && size > oldSize) {
    // No reservation here: zeros past the old end take the room instead.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size - oldSize));
    if (::lseek(fd, oldSize, SEEK_SET) == oldSize) error = WriteAll(fd, zeros);
    ::lseek(fd, 0, SEEK_SET);
  } else if (error == EOPNOTSUPP || error == ENOSYS) {
    error = 0;
  }
  if (error != 0) RetryInterrupted([&] { return ::ftruncate(fd, oldSize); });
  return error;
}

// Rewrites the file itself, for when a new file put in its place would not
// be the same file to everyone who uses it. The whole content is ready and
// its room reserved before the file is touched; the old bytes are
// overwritten, the rest cut off, then flushed.
void WriteInPlace(const Destination& d, std::span<const std::uint8_t> bytes) {
  // O_NONBLOCK and O_NOFOLLOW: should the name have become a FIFO or a link
  // since it was examined, the open neither waits nor follows.
  UniqueFd fd(::openat(d.folder.Get(), d.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) Fail(d.shown, errno == ELOOP ? kNameChanged : SystemReason(errno));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) FailWithErrno(d.shown);
  if (!SameFile(info, *d.old)) Fail(d.shown, kNameChanged);
  if (const int error = ReserveSize(fd.Get(), info.st_size, bytes.size()); error != 0) {
    Fail(d.shown, SystemReason(error));
  }
  if (KeptMode(info.st_mode) != (info.st_mode & 07777) && ::fchmod(fd.Get(), KeptMode(info.st_mode)) != 0) {
    FailWithErrno(d.shown);
  }
  if (const int error = WriteAll(fd.Get(), bytes); error != 0) Fail(d.shown, SystemReason(error));
  if (RetryInterrupted([&] { return ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())); }) != 0) {
    FailWithErrno(d.shown);
  }
  if (RetryInterrupted([&] { return ::fsync(fd.Get()); }) != 0) FailWithErrno(d.shown);
  const int closed = ::close(fd.Release());
  if (closed != 0 && errno != EINTR) FailWithErrno(d.shown);
}

// A folder that keeps every name it is given (chattr +a or +i): a temporary
// named there could never be removed again.
bool KeepsItsNames(int folder) {
#ifdef FS_IOC_GETFLAGS
  const UniqueFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  if (!dir.Valid() || ::ioctl(dir.Get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
  (void)folder;
  return false;
#endif
}

// A new file where no temporary may be named: made under its own name, its
// room reserved before the bytes go in.
void WriteNewFileDirectly(const Destination& d, std::span<const std::uint8_t> bytes) {
  UniqueFd fd(::openat(d.folder.Get(), d.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.Valid()) Fail(d.shown, errno == EEXIST ? kNameChanged : SystemReason(errno));
  int error = ReserveSize(fd.Get(), 0, bytes.size());
  if (error == 0) error = WriteAll(fd.Get(), bytes);
  if (error == 0 && RetryInterrupted([&] { return ::fsync(fd.Get()); }) != 0) error = errno;
  if (error == 0 && ::close(fd.Release()) != 0 && errno != EINTR) error = errno;
  if (error == 0) return;
  if (::unlinkat(d.folder.Get(), d.name.c_str(), 0) != 0 && fd.Valid() && ::ftruncate(fd.Get(), 0) != 0) {
    // Neither removed nor emptied: the first failure is the one to report.
  }
  Fail(d.shown, SystemReason(error));
}

// The replacement (or the new file), written (and synced when `sync`) but
// not yet in place. Nothing when the file is done already (a new file made
// under its own name where no temporary may be named), or when it must be
// written in place instead: then `inPlace` is set.
std::optional<NewFile> WrittenReplacement(const Destination& d, std::span<const std::uint8_t> bytes, bool sync,
                                          bool& inPlace) {
  inPlace = false;
  const bool keepsNames = KeepsItsNames(d.folder.Get());
  // The rename over the old file would be refused and leave the temporary.
  if (d.old && keepsNames) {
    inPlace = true;
    return std::nullopt;
  }
  int error = 0;
  std::optional<NewFile> file = NewFile::Create(d, !keepsNames, error);
  if (!file) {
    if (d.old && (error == EACCES || error == EPERM)) {
      inPlace = true;
      return std::nullopt;
    }
    if (keepsNames && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
      WriteNewFileDirectly(d, bytes);
      return std::nullopt;
    }
    Fail(d.shown, SystemReason(error) + " (creating a temporary file in " + Quoted(d.folderShown) + ")");
  }
  if (d.old && !file->TakeIdentityOf(*d.old, d.node.Get())) {
    inPlace = true;
    return std::nullopt;
  }
  file->Write(bytes, sync);
  return file;
}

// Replaces the file (or makes the new one); false when it must be written in
// place instead.
bool WriteReplacement(const Destination& d, std::span<const std::uint8_t> bytes) {
  bool inPlace = false;
  std::optional<NewFile> file = WrittenReplacement(d, bytes, true, inPlace);
  if (!file) return !inPlace;
  return file->PutInPlace();
}

// A FIFO, device or socket takes the bytes as they are: the node examined is
// opened again through its descriptor, so a name swapped meanwhile is not
// followed.
void WriteStream(const Destination& d, std::span<const std::uint8_t> bytes) {
  UniqueFd fd;
  if (S_ISFIFO(d.old->st_mode) && d.folder.Valid()) fd = OpenFifoAsShellDoes(d);
  if (!fd.Valid()) fd = UniqueFd(::open(DescriptorPath(d.node.Get()).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) FailWithErrno(d.shown);
  if (const int error = WriteAll(fd.Get(), bytes); error != 0) Fail(d.shown, SystemReason(error));
}

// A file the user may not write is not replaced, though the folder would
// allow it: as cp and a shell redirect, the file's own permissions decide.
void CheckMayWrite(const Destination& d) {
  if (::faccessat(d.node.Get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOENT) {
    // A kernel without faccessat2: the node through its /proc name.
    if (::faccessat(AT_FDCWD, DescriptorPath(d.node.Get()).c_str(), W_OK, AT_EACCESS) == 0) return;
  }
  FailWithErrno(d.shown);
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool streams,
               bool batchLinks) {
  const Destination d = Resolve(path, batchLinks);
  if (d.old && !S_ISREG(d.old->st_mode)) {
    // Renaming over a device, FIFO or socket would swap the node itself (as
    // root, /dev/null for a regular file).
    const mode_t type = d.old->st_mode & S_IFMT;
    if (!streams || (type != S_IFIFO && type != S_IFCHR && type != S_IFSOCK)) Fail(path, "not a regular file");
    WriteStream(d, bytes);
    return;
  }
  if (d.old && !d.created) CheckMayWrite(d);
  if ((d.old && d.old->st_nlink > 1) || !WriteReplacement(d, bytes)) WriteInPlace(d, bytes);
}

// The folder's own descriptor for fsync (an O_PATH one cannot be synced).
int SyncFolder(const Destination& d) noexcept {
  const UniqueFd folder(::openat(d.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno;
  return RetryInterrupted([&] { return ::fsync(folder.Get()); }) == 0 ? 0 : errno;
}

}  // namespace

struct FileSet::Staged {
  std::size_t key = 0;
  Destination d;
  std::optional<NewFile> file;  // refers to d
  // Kept where an old file is replaced, for a folder that refuses the rename
  // at Commit: the file is then rewritten in place, as WriteFileAtomically
  // would.
  std::vector<std::uint8_t> bytes;
};

FileSet::FileSet() = default;
FileSet::~FileSet() = default;

void FileSet::Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::size_t key) {
  auto staged = std::make_unique<Staged>();
  staged->key = key;
  staged->d = Resolve(path, true);
  const Destination& d = staged->d;
  if (d.old && !S_ISREG(d.old->st_mode)) Fail(path, "not a regular file");
  if (d.old && !d.created) CheckMayWrite(d);
  bool inPlace = d.old && d.old->st_nlink > 1;
  if (!inPlace) {
    if (std::optional<NewFile> file = WrittenReplacement(d, bytes, false, inPlace)) {
      staged->file.emplace(std::move(*file));
      // The disk starts on it now, while the caller goes on: Commit then
      // mostly finds it written.
      staged->file->StartWriteBack();
      if (d.old) staged->bytes.assign(bytes.begin(), bytes.end());
      const std::lock_guard lock(mutex_);
      staged_.push_back(std::move(staged));
      return;
    }
  }
  if (inPlace) WriteInPlace(d, bytes);
}

std::size_t FileSet::Pending() {
  const std::lock_guard lock(mutex_);
  return staged_.size();
}

std::vector<std::pair<std::size_t, std::string>> FileSet::Commit() {
  std::vector<std::unique_ptr<Staged>> staged;
  {
    const std::lock_guard lock(mutex_);
    staged.swap(staged_);
  }
  std::vector<std::pair<std::size_t, std::string>> failures;
  // The data first, all of it on disk before any name changes: every file's
  // write-back was started by Add, each is now waited for (the first fsync
  // commits the journal for them all; a file system's other dirty data is
  // not waited on, as syncfs would).
  for (const auto& s : staged) {
    if (const int error = s->file->Sync(); error != 0) {
      failures.emplace_back(s->key, SystemReason(error));
      s->file.reset();
    }
  }
  // Then the names, and each folder once.
  std::map<std::pair<dev_t, ino_t>, const Destination*> folders;
  std::map<std::pair<dev_t, ino_t>, std::vector<std::size_t>> placedIn;
  for (const auto& s : staged) {
    if (!s->file) continue;
    try {
      if (!s->file->PutInPlace()) {
        s->file.reset();  // removes the temporary
        WriteInPlace(s->d, s->bytes);
      }
    } catch (const WriteError& error) {
      failures.emplace_back(s->key, error.Reason());
      continue;
    }
    struct stat folder {};
    if (::fstat(s->d.folder.Get(), &folder) != 0) {
      failures.emplace_back(s->key, SystemReason(errno) + " (syncing its folder)");
      continue;
    }
    const std::pair id{folder.st_dev, folder.st_ino};
    folders.try_emplace(id, &s->d);
    placedIn[id].push_back(s->key);
  }
  for (const auto& [id, d] : folders) {
    if (const int error = SyncFolder(*d); error != 0) {
      for (const std::size_t key : placedIn[id]) failures.emplace_back(key, SystemReason(error) + " (syncing its folder)");
    }
  }
  return failures;
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, bytes, false, false);
}

void WriteFileOrStream(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, bytes, true, false);
}

void WriteBatchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, bytes, false, true);
}

}  // namespace kivora::io
