#include "io/posix_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "io/shown_text.h"
#include "render/split_mix64.h"

namespace kivora::io {

void UniqueFd::Reset() noexcept {
  // close is not retried on EINTR: Linux has released the descriptor either way.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

std::string Quoted(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (ShownText(text).size() == text.size()) return "'" + text + "'";
  // A path's end names the file: a long one keeps both ends.
  const auto isStart = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80; };
  std::size_t head = 0;
  for (std::size_t characters = 0; characters <= kShownCharacters / 2; ++head) {
    if (isStart(head) && ++characters > kShownCharacters / 2) break;
  }
  std::size_t tail = text.size();
  for (std::size_t characters = 0; characters < kShownCharacters / 2 - 1;) {
    if (isStart(--tail)) ++characters;
  }
  return "'" + text.substr(0, head) + "…" + text.substr(tail) + "'";
}

// Random enough to make a clash unlikely; O_EXCL makes a clash harmless.
std::string TemporaryName(unsigned attempt) {
  using render::SplitMix64;
  const std::uint64_t x = SplitMix64::Mix(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32) ^ (SplitMix64::kGamma * (attempt + 1)));
  char name[40];
  std::snprintf(name, sizeof name, ".kivora-%016llx.tmp", static_cast<unsigned long long>(x));
  return name;
}

}  // namespace kivora::io
