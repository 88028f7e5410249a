// The wave template as a file (wav.wav): the header reader over a handle
// that stays open from one read to the next, as the window's sound state
// keeps it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "io/posix_file.h"
#include "sound/wave_format.h"
#include "sound/wave_template.h"

namespace kivora::sound {

class WaveTemplateReader {
 public:
  explicit WaveTemplateReader(std::filesystem::path templatePath);
  ~WaveTemplateReader();
  WaveTemplateReader(const WaveTemplateReader&) = delete;
  WaveTemplateReader& operator=(const WaveTemplateReader&) = delete;

  // Reopens the template and returns its format record; updates D when a
  // data chunk is reached. A header that is not RIFF/WAVE or whose first
  // chunk is shorter than 16 bytes gives the all-zero record and keeps D.
  // Throws TemplateError when the file cannot be opened or read, is not a
  // regular file, ends inside the header, the format fields or before a
  // "data" chunk, or has none among the 65536 chunks after the format chunk;
  // D is kept and the handle closed then.
  WaveFormat ReadWaveFormat();

  void CloseTemplate() noexcept;
  bool IsOpen() const noexcept;
  // Offset of the kept handle (for tests); -1 when closed.
  std::int64_t HandleOffset() const noexcept;

  std::int32_t DataLength() const noexcept { return dataLength_; }  // D
  const std::filesystem::path& TemplatePath() const noexcept { return path_; }
  // Why the last read gave the all-zero record ("its form type is not
  // \"WAVE\""); empty after a read that reached a data chunk.
  const std::string& RejectReason() const noexcept { return rejectReason_; }

 private:
  std::filesystem::path path_;
  io::UniqueFd fd_;
  std::int32_t dataLength_ = 0;
  std::string rejectReason_;
};

// The template path: the program's directory followed by "wav.wav".
// Throws TemplateError when the platform does not say where the program is.
std::filesystem::path DefaultTemplatePath();

}  // namespace kivora::sound
