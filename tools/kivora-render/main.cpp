// kivora-render: renders one sound from the command line and writes it as
// saving in the window does. Exit 0 on success, 1 when the template, the
// render or the write fails, 2 for a bad command line.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "render_job.h"

namespace {

int Fail(int status, const char* reason) {
  std::fprintf(stderr, "kivora-render: %s\n", reason);
  return status;
}

int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return Fail(1, "cannot write standard output");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kivora::cli;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Invocation invocation;
  try {
    invocation = ParseArguments(args);
  } catch (const UsageError& error) {
    return Fail(2, error.what());
  }

  switch (invocation.command) {
    case Command::Help:
      return Print(HelpText());
    case Command::Version:
      return Print(VersionText());
    case Command::List:
      return Print(ListText());
    case Command::Render:
      break;
  }
  try {
    const std::vector<std::uint8_t> bytes = BuildOutput(invocation.options);
    WriteOutput(invocation.options.output, bytes);
  } catch (const std::exception& error) {
    return Fail(1, error.what());
  }
  return 0;
}
