#include "io/standard_streams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kivora::io {

namespace {

// An empty file of its own that no other name reaches, held by an O_PATH
// descriptor: read and write both fail with EBADF.
int StandIn() noexcept {
  const int file = ::memfd_create("closed standard descriptor", MFD_CLOEXEC);
  if (file < 0) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int held = ::open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_PATH | O_CLOEXEC);
  ::close(file);
  return held >= 0 ? held : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

void HoldClosedStandardDescriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The stand-in may take this very number, or a higher one while a lower
    // standard descriptor is still closed.
    const int held = StandIn();
    if (held < 0 || held == fd) continue;
    ::dup2(held, fd);
    ::close(held);
  }
}

bool NamesStandardStream(const std::filesystem::path& path, int fd) {
  const std::string number = std::to_string(fd);
  const std::string spelled = path.lexically_normal().string();
  if (spelled == "/dev/fd/" + number || spelled == "/proc/self/fd/" + number ||
      spelled == (fd == STDIN_FILENO ? "/dev/stdin" : fd == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr")) {
    return true;
  }
  struct stat named {};
  struct stat open {};
  if (::stat(path.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return false;
  // A regular file is replaced as a file, whatever else has it open.
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino && !S_ISREG(open.st_mode);
}

}  // namespace kivora::io
