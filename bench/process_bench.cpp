// Two builds of kivora-render as whole processes, in one run: the same
// arguments to each in interleaved rounds (A B, then B A, so neither always
// follows the other's writes), the wall time of every process from its spawn
// to its exit and its CPU time (user and system, from wait4: on a shared
// disk the wall of a synced batch is mostly the disk's), and the median of
// each. "{fresh}" in the arguments becomes a
// new path under the scratch folder for every process (a file or folder that
// does not exist yet). Pin it to a core with taskset; the children inherit.
//
//   kivora-process-bench ROUNDS SCRATCH BEFORE NEW -- ARGS...
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
  double wall = 0;  // ms
  double cpu = 0;   // ms
};

Times Run(const std::string& program, const std::vector<std::string>& args, const std::string& fresh) {
  std::vector<std::string> words{program};
  for (std::string arg : args) {
    for (std::size_t at; (at = arg.find("{fresh}")) != std::string::npos;) arg.replace(at, 7, fresh);
    words.push_back(arg);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(program.c_str());
    std::exit(1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", program.c_str(), status);
    std::exit(1);
  }
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {std::chrono::duration<double, std::milli>(end - start).count(), ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string(argv[5]) != "--") {
    std::fprintf(stderr, "usage: %s ROUNDS SCRATCH BEFORE NEW -- ARGS...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string scratch = argv[2];
  const std::string programs[2] = {argv[3], argv[4]};
  const std::vector<std::string> args(argv + 6, argv + argc);
  std::vector<double> times[2];
  std::vector<double> cpu[2];
  double load[3] = {};
  getloadavg(load, 3);
  const double loadStart = load[0];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      const int which = r % 2 == 0 ? k : 1 - k;
      const std::string fresh = scratch + "/" + std::to_string(which) + "-" + std::to_string(r);
      const Times t = Run(programs[which], args, fresh);
      times[which].push_back(t.wall);
      cpu[which].push_back(t.cpu);
    }
  }
  getloadavg(load, 3);
  std::printf("%d interleaved rounds; load average %.2f at the start, %.2f at the end\n", rounds, loadStart, load[0]);
  std::printf("before: median %.3f ms\nnew:    median %.3f ms\nnew / before: %.3f\n", Median(times[0]),
              Median(times[1]), Median(times[1]) / Median(times[0]));
  std::printf("CPU time: before %.3f ms, new %.3f ms, new / before %.3f\n", Median(cpu[0]), Median(cpu[1]),
              Median(cpu[1]) / Median(cpu[0]));
  return 0;
}
