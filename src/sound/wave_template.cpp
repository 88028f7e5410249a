// The wave template reader. Only the header matters: the six format fields
// of its first chunk and the size field of its "data" chunk.
//
// The walk over the chunks reads through a small block cache at a position
// of its own, so a chunk size of any value is skipped by moving that
// position, never by reading or allocating. Two bounds keep it short for any
// template: a chunk header that would lie past the end (as the source's size
// gave it) ends the walk at once, and so does the kMaxChunks-th chunk
// without "data", since a run of zeros is a chain of empty chunks eight
// bytes apart (a sparse file of gigabytes would otherwise take seconds).
#include "sound/wave_template.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "sound/errors.h"

namespace kivora::sound {

namespace {

// Real templates have a handful of chunks; this many costs half a megabyte of
// reads at most.
constexpr int kMaxChunks = 65536;

class HeaderCursor {
 public:
  explicit HeaderCursor(TemplateSource& source) noexcept : source_(source) {}

  // Fills `out` from the current position and moves past it; false when the
  // template ends first.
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
    blockStart_ = position_;
    blockSize_ = source_.ReadAt(position_, block_);
    return blockSize_ > 0;
  }

  TemplateSource& source_;
  std::int64_t position_ = 0;
  std::array<std::uint8_t, 8192> block_{};
  std::int64_t blockStart_ = 0;
  std::size_t blockSize_ = 0;
};

class MemorySource final : public TemplateSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  std::int64_t Size() const noexcept override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    if (offset < 0 || offset >= Size()) return 0;
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t count = std::min(out.size(), bytes_.size() - at);
    std::memcpy(out.data(), bytes_.data() + at, count);
    return count;
  }

 private:
  std::span<const std::uint8_t> bytes_;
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

[[noreturn]] void ThrowEndsEarly(const std::string& shown, std::int64_t size, const std::string& where) {
  throw TemplateError("template " + shown + " ends at byte " + std::to_string(size) + ", " + where);
}

}  // namespace

TemplateHeader ReadTemplateHeader(TemplateSource& source, const std::string& shown) {
  const std::int64_t size = source.Size();
  HeaderCursor cursor(source);
  TemplateHeader result;

  std::array<std::uint8_t, 20> header{};
  if (!cursor.Read(header)) ThrowEndsEarly(shown, size, "inside its 20-byte RIFF header");
  const std::int32_t firstSize = LoadI32(header, 16);
  if (!IdIs(header, 0, "RIFF")) {
    result.rejectReason = "it does not begin with \"RIFF\"";
  } else if (!IdIs(header, 8, "WAVE")) {
    result.rejectReason = "its form type is not \"WAVE\"";
  } else if (firstSize < 16) {
    result.rejectReason = "its first chunk is " + std::to_string(firstSize) + " bytes, fewer than 16";
  }
  if (!result.rejectReason.empty()) {
    result.endOffset = cursor.Position();
    return result;
  }

  std::array<std::uint8_t, 16> fields{};
  if (!cursor.Read(fields)) ThrowEndsEarly(shown, size, "inside the 16 bytes of its format fields");
  cursor.Skip(static_cast<std::int64_t>(firstSize) - 16 + (firstSize % 2));

  for (int chunks = 0;; ++chunks) {
    if (chunks == kMaxChunks) {
      throw TemplateError("template " + shown + " has no \"data\" chunk among its first " +
                          std::to_string(kMaxChunks) + " chunks after the format chunk");
    }
    std::array<std::uint8_t, 8> chunk{};
    const std::int64_t chunkAt = cursor.Position();
    // The size check spares a read past the end; the read still fails if a
    // file has shrunk since its size was taken.
    if (chunkAt > size - static_cast<std::int64_t>(chunk.size()) || !cursor.Read(chunk)) {
      ThrowEndsEarly(shown, size,
                     "before a \"data\" chunk (the next chunk header was due at byte " + std::to_string(chunkAt) + ")");
    }
    const std::int32_t chunkSize = LoadI32(chunk, 4);
    if (IdIs(chunk, 0, "data")) {
      result.dataLength = chunkSize;
      break;
    }
    // Zero and negative sizes skip nothing; the next header follows at once.
    if (chunkSize > 0) cursor.Skip(static_cast<std::int64_t>(chunkSize) + chunkSize % 2);
  }

  result.format.formatTag = LoadU16(fields, 0);
  result.format.channels = LoadU16(fields, 2);
  result.format.samplesPerSec = LoadU32(fields, 4);
  result.format.avgBytesPerSec = LoadU32(fields, 8);
  result.format.blockAlign = LoadU16(fields, 12);
  result.format.bitsPerSample = LoadU16(fields, 14);
  result.endOffset = cursor.Position();
  return result;
}

TemplateHeader ReadTemplateHeader(std::span<const std::uint8_t> bytes, const std::string& shown) {
  MemorySource source(bytes);
  return ReadTemplateHeader(source, shown);
}

}  // namespace kivora::sound
