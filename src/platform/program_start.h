// The program-start layer: a test for an existing file and the start of a
// program, each behind a small interface so the About box's search can be
// tested without touching the system.
#pragma once

#include <stdexcept>
#include <string>

namespace kivora::platform {

// A program could not be started; the message names it and the reason.
class LaunchError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  // True for an existing ordinary file (not a folder, not hidden). Throws
  // std::filesystem::filesystem_error when the path cannot be tested.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;
};

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Starts `program` without arguments and returns without waiting for it.
  // Throws LaunchError when it cannot be started.
  virtual void Start(const std::string& program) = 0;
};

class SystemFileProbe final : public FileProbe {
 public:
  bool IsOrdinaryFile(const std::string& path) override;
};

// Executes the file directly (no shell, so the text is never interpreted)
// in a detached grandchild: nothing is left to reap, and a failed exec is
// still reported through a close-on-exec pipe.
class SpawnLauncher final : public ProgramLauncher {
 public:
  void Start(const std::string& program) override;
};

}  // namespace kivora::platform
