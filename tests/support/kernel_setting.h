// A kernel protection (fs.protected_symlinks, protected_regular,
// protected_fifos) set to a value for as long as this lives. The setting is
// the whole machine's: tests that change one take turns through a lock, so
// none restores it under another.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kivora::test_support {

class KernelSetting {
 public:
  KernelSetting() = default;
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;

  // Empty when set; else why not (the caller skips).
  std::string Set(const std::string& name, const std::string& value) {
    path_ = "/proc/sys/fs/" + name;
    lock_ = ::open(("/tmp/kivora-" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return "cannot take the lock for fs." + name;
    saved_ = Read();
    if (saved_ == value) return {};
    if (!Write(value) || Read() != value) return "cannot set fs." + name;
    return {};
  }
  ~KernelSetting() {
    if (!saved_.empty() && saved_ != Read()) Write(saved_);
    if (lock_ >= 0) ::close(lock_);
  }

 private:
  std::string Read() const {
    std::FILE* file = std::fopen(path_.c_str(), "r");
    if (file == nullptr) return {};
    const int first = std::fgetc(file);
    std::fclose(file);
    return first == EOF ? std::string() : std::string(1, static_cast<char>(first));
  }
  bool Write(const std::string& value) const {
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
  }
  std::string path_;
  int lock_ = -1;
  std::string saved_;
};

}  // namespace kivora::test_support
