// A small tmpfs over a scratch folder, for a disk that is full: mounted in
// this test process's own mount namespace, so nothing outside sees it and it
// goes away with the process (and any child it starts sees it too).
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kivora::test_support {

class SmallFileSystem {
 public:
  // Empty when mounted; else why not (the caller skips).
  std::string Mount(const std::filesystem::path& at, std::size_t bytes, const std::string& extraOptions = "") {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("cannot make mounts private: ") + std::strerror(errno);
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755" + extraOptions;
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return std::string("cannot mount tmpfs: ") + std::strerror(errno);
    }
    at_ = at;
    return {};
  }
  ~SmallFileSystem() {
    if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }

  // Takes every block that is left.
  static void Fill(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::vector<char> block(4096, 'F');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  std::filesystem::path at_;
};

}  // namespace kivora::test_support
