// Runs the real kivora-render as a child process: its exit code, standard
// output and standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"

extern char** environ;

namespace kivora::cli {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read() const noexcept { return fds_[0]; }
  int write() const noexcept { return fds_[1]; }
  void CloseRead() noexcept { Close(fds_[0]); }
  void CloseWrite() noexcept { Close(fds_[1]); }

 private:
  static void Close(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

// Where the child's standard output goes: the pipe (or a socket) read into
// RunResult::out, a file or device opened for writing, or nowhere (closed).
struct Stdout {
  enum class Kind { Pipe, Path, Closed, Socket } kind = Kind::Pipe;
  std::string path;
};

// Standard input is /dev/null or the file `stdinFrom` (closed when it is
// empty); both outputs are
// read as they come so a large output cannot fill one pipe while we wait on
// the other. A terminal given as `stderrFd` receives standard error instead
// of the pipe. A `launcher` (setpriv and its options) runs the program.
inline RunResult RunRender(const std::vector<std::string>& args, const Stdout& stdoutTo = {}, int stderrFd = -1,
                           const std::string& stdinFrom = "/dev/null", const std::vector<std::string>& launcher = {}) {
  Pipe out;
  Pipe err;
  std::array<int, 2> socket{-1, -1};
  if (stdoutTo.kind == Stdout::Kind::Socket &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket.data()) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFrom.empty()) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinFrom.c_str(), O_RDONLY, 0);
  }
  if (stdoutTo.kind == Stdout::Kind::Pipe) posix_spawn_file_actions_adddup2(&actions, out.write(), STDOUT_FILENO);
  if (stdoutTo.kind == Stdout::Kind::Path) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutTo.path.c_str(), O_WRONLY, 0);
  }
  if (stdoutTo.kind == Stdout::Kind::Closed) posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  if (stdoutTo.kind == Stdout::Kind::Socket) posix_spawn_file_actions_adddup2(&actions, socket[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd >= 0 ? stderrFd : err.write(), STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : launcher) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(const_cast<char*>(KIVORA_RENDER_PATH));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);
  out.CloseWrite();
  err.CloseWrite();
  if (socket[1] >= 0) ::close(socket[1]);

  RunResult result;
  const int outFd = socket[0] >= 0 ? socket[0] : out.read();
  std::array<pollfd, 2> polls{pollfd{outFd, POLLIN, 0}, pollfd{err.read(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  // A run that hangs fails this test in a minute, not the suite's ten.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      result.err += "\n[still running after 60 s: killed]";
      break;
    }
    const int ready = ::poll(polls.data(), polls.size(), static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].fd < 0 || polls[k].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(polls[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        polls[k].fd = -1;
        --open;
      }
    }
  }
  if (socket[0] >= 0) ::close(socket[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

inline sound::fixtures::Bytes AsBytes(const std::string& text) { return sound::fixtures::Bytes(text.begin(), text.end()); }

}  // namespace kivora::cli
