/*
 * Gives an Ogg stream a chosen serial number by rewriting its page headers in place. SetOggSerial
 * walks the buffer twice with PageLength: the first pass reads and may refuse, the second writes,
 * so a refused buffer keeps its bytes. The checksum covers the serial, so on each page the serial
 * has to be written before OggPageChecksum runs. SerialFor is independent of the pages and hashes
 * a text into a number that can serve as the serial.
 */
#include "mastering/ogg_pages.h"

#include <array>
#include <cstring>
#include <optional>

namespace kivora::mastering {

namespace {

constexpr std::size_t kHeaderSize = 27;
constexpr std::size_t kSerialAt = 14;
constexpr std::size_t kChecksumAt = 22;

// Entry i is the CRC of the single byte i, worked out from the top bit down. For i = 1 the set bit
// leaves on the eighth shift, so the entry is the polynomial itself, 0x04C11DB7.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t Little32(const std::uint8_t* at) noexcept {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void PutLittle32(std::uint8_t* at, std::uint32_t value) noexcept {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The length of the page that starts at `at`, or nothing when it is not one.
std::optional<std::size_t> PageLength(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The length test comes first because the others read header bytes; `at` must not exceed
  // bytes.size(), or the unsigned subtraction wraps.
  if (bytes.size() - at < kHeaderSize || std::memcmp(bytes.data() + at, "OggS", 4) != 0 || bytes[at + 4] != 0) {
    return std::nullopt;
  }
  const std::size_t segments = bytes[at + 26];
  if (bytes.size() - at < kHeaderSize + segments) return std::nullopt;
  // The body is the sum of the segment table: entries 255, 255 and 10 give 520 bytes, so the page
  // is 27 + 3 + 520 = 550 long.
  std::size_t body = 0;
  for (std::size_t k = 0; k < segments; ++k) body += bytes[at + kHeaderSize + k];
  const std::size_t length = kHeaderSize + segments + body;
  if (bytes.size() - at < length) return std::nullopt;
  return length;
}

}  // namespace

std::uint32_t OggPageChecksum(std::span<const std::uint8_t> page) noexcept {
  std::uint32_t crc = 0;
  for (std::size_t k = 0; k < page.size(); ++k) {
    // The checksum field counts as zeros whatever it holds, so the old checksum need not be
    // cleared first.
    const std::uint8_t byte = (k >= kChecksumAt && k < kChecksumAt + 4) ? 0 : page[k];
    crc = (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

bool SetOggSerial(std::span<std::uint8_t> bytes, std::uint32_t serial) {
  // First check that the bytes are whole pages of one stream, then write.
  std::optional<std::uint32_t> stream;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::optional<std::size_t> length = PageLength(bytes, at);
    if (!length) return false;
    const std::uint32_t own = Little32(bytes.data() + at + kSerialAt);
    if (stream && *stream != own) return false;
    stream = own;
    at += *length;
  }
  // Empty input has no page and so no stream to renumber.
  if (!stream) return false;
  for (std::size_t at = 0; at < bytes.size();) {
    // The first pass accepted this page, and the writes below leave alone the fields PageLength
    // reads, so the optional holds a value.
    const std::size_t length = *PageLength(bytes, at);
    const std::span<std::uint8_t> page = bytes.subspan(at, length);
    PutLittle32(page.data() + kSerialAt, serial);
    PutLittle32(page.data() + kChecksumAt, OggPageChecksum(page));
    at += length;
  }
  return true;
}

std::uint32_t SerialFor(std::string_view text) noexcept {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    // Without the cast a byte above 0x7F would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace kivora::mastering
