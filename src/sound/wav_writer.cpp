// The saved file: "RIFF" size "WAVE", a 16-byte "fmt " chunk, the "data"
// chunk and its pad byte, handed whole to the file layer's atomic writer.
#include "sound/wav_writer.h"

#include <limits>
#include <string>
#include <string_view>

#include "sound/errors.h"
#include "io/file_writer.h"

namespace kivora::sound {

namespace {

void PutId(std::vector<std::uint8_t>& out, std::string_view id) { out.insert(out.end(), id.begin(), id.end()); }

// Low byte first, whatever the host's byte order: 11025 (0x2B11) is written as 11 2B.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

constexpr std::size_t kHeaderAfterRiffSize = 4 + 8 + 16 + 8;  // "WAVE", fmt chunk, data chunk header

// The limit is worked out by subtracting from the 32-bit maximum, since adding to dataBytes could
// wrap. The longest length accepted is 4294967258.
void CheckFitsWave(std::size_t dataBytes) {
  if (dataBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderAfterRiffSize - dataBytes % 2) {
    throw WriteError("a sound of " + std::to_string(dataBytes) + " bytes is too long for a WAV file");
  }
}

}  // namespace

// The length check comes before the first append, so a refusal leaves `out` as it was. The RIFF
// size counts the pad byte but the data size does not: 5 data bytes give 42 and 5.
void AppendWaveHeader(const WaveFormat& format, std::size_t dataBytes, std::vector<std::uint8_t>& out) {
  CheckFitsWave(dataBytes);
  const std::size_t pad = dataBytes % 2;
  PutId(out, "RIFF");
  PutU32(out, static_cast<std::uint32_t>(kHeaderAfterRiffSize + dataBytes + pad));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  // Only the six fields below are written; the record's extraSize and extra have no place in a
  // 16-byte chunk.
  PutU32(out, 16);
  PutU16(out, format.formatTag);
  PutU16(out, format.channels);
  PutU32(out, format.samplesPerSec);
  PutU32(out, format.avgBytesPerSec);
  PutU16(out, format.blockAlign);
  PutU16(out, format.bitsPerSample);
  PutId(out, "data");
  PutU32(out, static_cast<std::uint32_t>(dataBytes));
}

std::vector<std::uint8_t> EncodeWaveFile(const WaveFormat& format, std::span<const std::uint8_t> data) {
  // Checked here as well as in AppendWaveHeader, so that an over-long sound is refused before
  // memory is reserved for it.
  CheckFitsWave(data.size());
  std::vector<std::uint8_t> out;
  // The leading 8 are "RIFF" and its size field, which that size does not count.
  out.reserve(8 + kHeaderAfterRiffSize + data.size() + data.size() % 2);
  AppendWaveHeader(format, data.size(), out);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

void WriteWaveFile(const std::filesystem::path& path, const WaveFormat& format,
                   std::span<const std::uint8_t> data) {
  // The whole image is built before the writer is called, so a sound that is too long throws
  // without touching the path.
  io::WriteFileAtomically(path, EncodeWaveFile(format, data));
}

}  // namespace kivora::sound
