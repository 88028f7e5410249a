// The wave template reader. Only the header of wav.wav matters: the six
// format fields of its first chunk and the size field of its "data" chunk.
//
// The walk over the chunks reads through a small block cache at a position
// of its own (pread), so a chunk size of any value is skipped by moving that
// position, never by reading or allocating. Two bounds keep it short for any
// file: a chunk header that would lie past the file's end (as fstat gave it)
// ends the walk at once, and so does the kMaxChunks-th chunk without "data",
// since a run of zeros is a chain of empty chunks eight bytes apart (a
// sparse file of gigabytes would otherwise take seconds).
// The kept handle is moved to the final position once the walk is done.
#include "audio/wave_template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "audio/errors.h"
#include "io/posix_file.h"

namespace kivora::audio {

namespace {

using io::Quoted;
using io::SystemReason;
using io::UniqueFd;

// Real templates have a handful of chunks; this many costs half a megabyte of
// reads at most.
constexpr int kMaxChunks = 65536;

// O_NONBLOCK keeps a FIFO named wav.wav from blocking the open; fstat then
// refuses anything that is not a regular file.
UniqueFd OpenTemplate(const std::filesystem::path& path, std::int64_t& fileSize) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) throw TemplateError("cannot open template " + Quoted(path) + ": " + SystemReason(errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    throw TemplateError("cannot examine template " + Quoted(path) + ": " + SystemReason(errno));
  }
  if (!S_ISREG(info.st_mode)) throw TemplateError("template " + Quoted(path) + " is not a regular file");
  fileSize = info.st_size;
  return file;
}

class HeaderCursor {
 public:
  HeaderCursor(int fd, const std::filesystem::path& path) noexcept : fd_(fd), path_(path) {}

  // Fills `out` from the current position and moves past it; false when the
  // file ends first.
  bool Read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      const std::int64_t inBlock = position_ - blockStart_;
      if (inBlock >= 0 && inBlock < static_cast<std::int64_t>(blockSize_)) {
        const std::size_t available = blockSize_ - static_cast<std::size_t>(inBlock);
        const std::size_t count = std::min(available, out.size() - done);
        std::memcpy(out.data() + done, block_.data() + inBlock, count);
        done += count;
        position_ += static_cast<std::int64_t>(count);
      } else if (!Refill()) {
        return false;
      }
    }
    return true;
  }

  void Skip(std::int64_t count) noexcept { position_ += count; }
  std::int64_t Position() const noexcept { return position_; }

 private:
  bool Refill() {
    for (;;) {
      const ssize_t got = ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(position_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw TemplateError("cannot read template " + Quoted(path_) + ": " + SystemReason(errno));
      blockStart_ = position_;
      blockSize_ = static_cast<std::size_t>(got);
      return got > 0;
    }
  }

  int fd_;
  const std::filesystem::path& path_;
  std::int64_t position_ = 0;
  std::array<std::uint8_t, 8192> block_{};
  std::int64_t blockStart_ = 0;
  std::size_t blockSize_ = 0;
};

std::uint16_t LoadU16(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t LoadU32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Chunk sizes are signed: a size with its top bit set is negative.
std::int32_t LoadI32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
  return static_cast<std::int32_t>(LoadU32(bytes, at));
}

bool IdIs(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view id) noexcept {
  return std::memcmp(bytes.data() + at, id.data(), 4) == 0;
}

[[noreturn]] void ThrowEndsEarly(const std::filesystem::path& path, std::int64_t fileSize, const std::string& where) {
  throw TemplateError("template " + Quoted(path) + " ends at byte " + std::to_string(fileSize) + ", " + where);
}

void MoveHandle(int fd, std::int64_t offset, const std::filesystem::path& path) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw TemplateError("cannot seek in template " + Quoted(path) + ": " + SystemReason(errno));
  }
}

}  // namespace

WaveTemplateReader::WaveTemplateReader(std::filesystem::path templatePath) : path_(std::move(templatePath)) {}

WaveTemplateReader::~WaveTemplateReader() = default;

void WaveTemplateReader::CloseTemplate() noexcept { fd_.Reset(); }

bool WaveTemplateReader::IsOpen() const noexcept { return fd_.Valid(); }

std::int64_t WaveTemplateReader::HandleOffset() const noexcept {
  if (!fd_.Valid()) return -1;
  return ::lseek(fd_.Get(), 0, SEEK_CUR);
}

WaveFormat WaveTemplateReader::ReadWaveFormat() {
  CloseTemplate();
  rejectReason_.clear();
  std::int64_t fileSize = 0;
  UniqueFd file = OpenTemplate(path_, fileSize);
  HeaderCursor cursor(file.Get(), path_);

  std::array<std::uint8_t, 20> header{};
  if (!cursor.Read(header)) ThrowEndsEarly(path_, fileSize, "inside its 20-byte RIFF header");
  const std::int32_t firstSize = LoadI32(header, 16);
  if (!IdIs(header, 0, "RIFF")) {
    rejectReason_ = "it does not begin with \"RIFF\"";
  } else if (!IdIs(header, 8, "WAVE")) {
    rejectReason_ = "its form type is not \"WAVE\"";
  } else if (firstSize < 16) {
    rejectReason_ = "its first chunk is " + std::to_string(firstSize) + " bytes, fewer than 16";
  }
  if (!rejectReason_.empty()) {
    MoveHandle(file.Get(), cursor.Position(), path_);
    fd_ = std::move(file);
    return WaveFormat{};
  }

  std::array<std::uint8_t, 16> fields{};
  if (!cursor.Read(fields)) ThrowEndsEarly(path_, fileSize, "inside the 16 bytes of its format fields");
  cursor.Skip(static_cast<std::int64_t>(firstSize) - 16 + (firstSize % 2));

  std::int32_t dataSize = 0;
  for (int chunks = 0;; ++chunks) {
    if (chunks == kMaxChunks) {
      throw TemplateError("template " + Quoted(path_) + " has no \"data\" chunk among its first " +
                          std::to_string(kMaxChunks) + " chunks after the format chunk");
    }
    std::array<std::uint8_t, 8> chunk{};
    const std::int64_t chunkAt = cursor.Position();
    // The size check spares a read past the end; the read still fails if the
    // file has shrunk since fstat.
    if (chunkAt > fileSize - static_cast<std::int64_t>(chunk.size()) || !cursor.Read(chunk)) {
      ThrowEndsEarly(path_, fileSize,
                     "before a \"data\" chunk (the next chunk header was due at byte " + std::to_string(chunkAt) + ")");
    }
    const std::int32_t size = LoadI32(chunk, 4);
    if (IdIs(chunk, 0, "data")) {
      dataSize = size;
      break;
    }
    // Zero and negative sizes skip nothing; the next header follows at once.
    if (size > 0) cursor.Skip(static_cast<std::int64_t>(size) + size % 2);
  }

  WaveFormat format;
  format.formatTag = LoadU16(fields, 0);
  format.channels = LoadU16(fields, 2);
  format.samplesPerSec = LoadU32(fields, 4);
  format.avgBytesPerSec = LoadU32(fields, 8);
  format.blockAlign = LoadU16(fields, 12);
  format.bitsPerSample = LoadU16(fields, 14);
  MoveHandle(file.Get(), cursor.Position(), path_);
  dataLength_ = dataSize;
  fd_ = std::move(file);
  return format;
}

std::filesystem::path DefaultTemplatePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw TemplateError("cannot find the program's directory (/proc/self/exe): " + error.message());
  return program.parent_path() / "wav.wav";
}

}  // namespace kivora::audio
