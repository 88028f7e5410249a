// What some file systems lack, made to happen on any: linked into a test
// program or preloaded (LD_PRELOAD) into a child, these wrappers fail the
// calls that KIVORA_FS_FAULTS names, read at every call:
//   no-tmpfile    opens with O_TMPFILE fail with EOPNOTSUPP (vfat, NFS, CIFS)
//   no-fallocate  fallocate fails with EOPNOTSUPP
// and with KIVORA_FS_LOG=FILE they append "fsync", "link NAME" or
// "rename NAME" to FILE, one a line, for tests of the order of the calls.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

bool Faulted(const char* fault) {
  const char* faults = std::getenv("KIVORA_FS_FAULTS");
  return faults != nullptr && std::strstr(faults, fault) != nullptr;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Raw system calls: the log must not come back through these wrappers.
void Log(const char* what, const char* name = nullptr) {
  const char* path = std::getenv("KIVORA_FS_LOG");
  if (path == nullptr) return;
  const int fd = static_cast<int>(
      ::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd < 0) return;
  char line[4200];
  std::size_t length = 0;
  const auto put = [&](const char* text) {
    for (; *text != '\0' && length < sizeof line - 1; ++text) line[length++] = *text;
  };
  put(what);
  if (name != nullptr) {
    put(" ");
    const char* slash = std::strrchr(name, '/');
    put(slash != nullptr ? slash + 1 : name);
  }
  line[length++] = '\n';
  [[maybe_unused]] const long written = ::syscall(SYS_write, fd, line, length);
  ::syscall(SYS_close, fd);
}

bool NoTmpfile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE && Faulted("no-tmpfile"); }

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenAt = int (*)(int, const char*, int, ...);
using Open = int (*)(const char*, int, ...);

int FaultedOpenAt(const char* name, int folder, const char* path, int flags, mode_t mode) {
  if (NoTmpfile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Real<OpenAt>(name)(folder, path, flags, mode);
}

int FaultedOpen(const char* name, const char* path, int flags, mode_t mode) {
  if (NoTmpfile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Real<Open>(name)(path, flags, mode);
}

int FaultedFallocate(const char* name, int fd, int mode, off_t offset, off_t length) {
  if (Faulted("no-fallocate")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Real<int (*)(int, int, off_t, off_t)>(name)(fd, mode, offset, length);
}

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return FaultedOpenAt("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return FaultedOpenAt("openat64", folder, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return FaultedOpen("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return FaultedOpen("open64", path, flags, mode);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  return FaultedFallocate("fallocate", fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length) {
  return FaultedFallocate("fallocate64", fd, mode, offset, length);
}

int fsync(int fd) {
  Log("fsync");
  return Real<int (*)(int)>("fsync")(fd);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  Log("link", to);
  return Real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Log("rename", to);
  return Real<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  Log("rename", to);
  return Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from, toFolder, to,
                                                                                   flags);
}

}  // extern "C"
