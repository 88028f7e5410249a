// The saved file: "RIFF" size "WAVE", a 16-byte "fmt " chunk, the "data"
// chunk and its pad byte. A file is written under a temporary name beside
// the target, flushed to disk and renamed over the target, so a reader sees
// either the old file or the whole new one, never a part.
#include "audio/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <string_view>

#include "audio/errors.h"
#include "audio/posix_file.h"

namespace kivora::audio {

namespace {

void PutId(std::vector<std::uint8_t>& out, std::string_view id) { out.insert(out.end(), id.begin(), id.end()); }

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first, as RIFF requires: 11025 goes out as 17, 43, 0, 0.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
  throw WriteError("cannot write '" + path.string() + "': " + reason);
}

// The temporary file beside the target; removed unless it was renamed into
// place.
class TemporaryFile {
 public:
  // Messages name `shown`, the path the caller gave.
  TemporaryFile(const std::filesystem::path& target, const std::filesystem::path& shown)
      : target_(target), shown_(shown) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (unsigned attempt = 0;; ++attempt) {
      path_ = folder / TemporaryName(attempt);
      // Mode 0666 here lets the kernel apply the umask (and any default ACL).
      fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd_.Valid()) return;
      const int error = errno;
      if (error != EEXIST || attempt == 100) {
        Fail(shown_, SystemReason(error) + " (creating a temporary file in '" + folder.string() + "')");
      }
    }
  }

  ~TemporaryFile() {
    fd_.Reset();
    if (!renamed_) ::unlink(path_.c_str());
  }

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes) {
    if (const int error = WriteAll(fd_.Get(), bytes); error != 0) Fail(shown_, SystemReason(error));
  }

  void Commit() {
    while (::fsync(fd_.Get()) != 0) {
      if (errno != EINTR) Fail(shown_, SystemReason(errno));
    }
    // close can report a delayed write error (network file systems); it is
    // not retried, since Linux has released the descriptor either way.
    const int closed = ::close(fd_.Release());
    if (closed != 0 && errno != EINTR) Fail(shown_, SystemReason(errno));
    if (::rename(path_.c_str(), target_.c_str()) != 0) Fail(shown_, SystemReason(errno));
    renamed_ = true;
  }

 private:
  const std::filesystem::path& target_;
  const std::filesystem::path& shown_;
  std::filesystem::path path_;
  UniqueFd fd_;
  bool renamed_ = false;
};

// The file to replace. Renaming over a device, FIFO or socket would swap the
// node itself (as root, /dev/null for a regular file), so only regular files
// are replaced; through a symbolic link the file it names is replaced and
// the link kept.
std::filesystem::path ReplaceTarget(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path;  // a new file, or a failure the write reports
  if (S_ISDIR(info.st_mode)) Fail(path, SystemReason(EISDIR));
  if (!S_ISREG(info.st_mode)) Fail(path, "not a regular file");
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) Fail(path, error.message());
  return resolved;
}

}  // namespace

std::vector<std::uint8_t> EncodeWaveFile(const WaveFormat& format, std::span<const std::uint8_t> data) {
  constexpr std::size_t kHeaderAfterRiffSize = 4 + 8 + 16 + 8;  // "WAVE", fmt chunk, data chunk header
  const std::size_t pad = data.size() % 2;
  // The RIFF size counts all that follows its own field, so the rest of the header, the data and
  // the pad must fit in 32 bits together. Subtracting from the limit keeps the test itself from
  // overflowing.
  if (data.size() > std::numeric_limits<std::uint32_t>::max() - kHeaderAfterRiffSize - pad) {
    throw WriteError("a sound of " + std::to_string(data.size()) + " bytes is too long for a WAV file");
  }
  std::vector<std::uint8_t> out;
  out.reserve(8 + kHeaderAfterRiffSize + data.size() + pad);
  PutId(out, "RIFF");
  // Three data bytes give 36 + 3 + 1 = 40 here, in a file of 48 bytes.
  PutU32(out, static_cast<std::uint32_t>(kHeaderAfterRiffSize + data.size() + pad));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  // Sixteen bytes hold just the six fields below; extraSize and extra are not written.
  PutU32(out, 16);
  PutU16(out, format.formatTag);
  PutU16(out, format.channels);
  PutU32(out, format.samplesPerSec);
  PutU32(out, format.avgBytesPerSec);
  PutU16(out, format.blockAlign);
  PutU16(out, format.bitsPerSample);
  PutId(out, "data");
  // The pad byte is not counted here: 3 data bytes are recorded as 3, although 4 follow.
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (pad != 0) out.push_back(0);
  return out;
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target = ReplaceTarget(path);
  TemporaryFile file(target, path);
  file.Write(bytes);
  file.Commit();
}

void WriteWaveFile(const std::filesystem::path& path, const WaveFormat& format,
                   std::span<const std::uint8_t> data) {
  WriteFileAtomically(path, EncodeWaveFile(format, data));
}

}  // namespace kivora::audio
