#include "platform/program_start.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "io/posix_file.h"

namespace kivora::platform {

namespace {

std::string Reason(const std::string& program, int error) {
  return "cannot start \"" + program + "\": " + io::SystemReason(error);
}

}  // namespace

bool SystemFileProbe::IsOrdinaryFile(const std::string& path) {
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p)) return false;  // throws when the path cannot be tested
  const std::string name = p.filename().string();
  return !name.empty() && name.front() != '.';
}

void SpawnLauncher::Start(const std::string& program) {
  if (program.empty()) throw LaunchError("cannot start a program with an empty name");

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw LaunchError(Reason(program, errno));
  io::UniqueFd readEnd(fds[0]);
  io::UniqueFd writeEnd(fds[1]);

  // Everything the children need is made before fork: after it only
  // async-signal-safe calls are allowed, the window having other threads.
  const char* path = program.c_str();
  char* const argv[] = {const_cast<char*>(path), nullptr};

  const pid_t child = ::fork();
  if (child < 0) throw LaunchError(Reason(program, errno));
  if (child == 0) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      ::execv(path, argv);
      const int error = errno;
      [[maybe_unused]] const ssize_t written = ::write(writeEnd.Get(), &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  writeEnd.Reset();

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw LaunchError(Reason(program, EAGAIN));

  // The pipe closes on a successful exec, or carries the exec's errno.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(readEnd.Get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) throw LaunchError(Reason(program, error));
}

}  // namespace kivora::platform
