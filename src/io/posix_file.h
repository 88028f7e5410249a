// The few POSIX file chores the audio layer, the platform layer and the
// batch renderer share: owning a descriptor, writing all of a buffer, the
// system's reason for a failure, and names for temporary files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace kivora::io {

// Closes its descriptor when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  int Release() noexcept { return std::exchange(fd_, -1); }
  void Reset() noexcept;

 private:
  int fd_ = -1;
};

// Writes every byte, retrying interrupted and partial writes. Returns 0, or
// the errno of the failure; a write that takes nothing counts as ENOSPC.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

// The system's text for an errno value ("No such file or directory").
std::string SystemReason(int error);

// A path as messages show it: in single quotes, a long one as its start, an
// ellipsis and its end (io::ShownText's length).
std::string Quoted(const std::filesystem::path& path);

// A name for a temporary file beside a target (".kivora-<16 hex>.tmp"),
// different for every attempt; open it with O_EXCL and try the next attempt
// on EEXIST.
std::string TemporaryName(unsigned attempt);

}  // namespace kivora::io
