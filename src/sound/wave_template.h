// Reads the audio format and the data length D from a wave template's
// header. The reader walks bytes from a TemplateSource: a file (see
// template_file.h), or bytes held in memory, as the library and the browser
// edition give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sound/wave_format.h"

namespace kivora::sound {

// Where the template's bytes come from: a length fixed at the start of a
// read, and reads at an offset.
class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  virtual std::int64_t Size() const noexcept = 0;
  // Up to out.size() bytes from `offset`; 0 at the end. Throws TemplateError.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) = 0;
};

// What one read of the header gives.
struct TemplateHeader {
  // The format record; all zero for a header that is not RIFF/WAVE or whose
  // first chunk is shorter than 16 bytes.
  WaveFormat format;
  // D, when a "data" chunk was reached.
  std::optional<std::int32_t> dataLength;
  // Why the record is all zero ("its form type is not \"WAVE\""), else empty.
  std::string rejectReason;
  // Where the walk stopped.
  std::int64_t endOffset = 0;
};

// `shown` names the template in messages ("'wav.wav'"). Throws TemplateError
// when the header, the format fields or the chunks before a "data" chunk end
// early, or none of the 65536 chunks after the format chunk is "data".
TemplateHeader ReadTemplateHeader(TemplateSource& source, const std::string& shown);

// The same over bytes in memory.
TemplateHeader ReadTemplateHeader(std::span<const std::uint8_t> bytes, const std::string& shown);

}  // namespace kivora::sound
