// Fuzz target for ReadWaveFormat: every input is written to an anonymous
// in-memory file and read as the template. Any input must give a record or
// a TemplateError, leave the reader's invariants intact and leak nothing.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/errors.h"
#include "sound/template_file.h"

namespace {

using kivora::sound::TemplateError;
using kivora::sound::WaveFormat;
using kivora::sound::WaveTemplateReader;

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("wav.wav", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  void Replace(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t written = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (written <= 0) std::abort();
      done += static_cast<std::size_t>(written);
    }
  }

  // Opening this path opens the in-memory file afresh, as the reader opens
  // wav.wav.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// 8-bit mono at 11025 samples per second with D = 12345.
constexpr std::int32_t kEarlierD = 12345;
constexpr std::uint8_t kValidTemplate[] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
    0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0x39, 0x30, 0, 0};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file;
  WaveTemplateReader reader(file.Path());
  // A first read sets D, so a rejected or failed read can be seen to keep it.
  file.Replace(kValidTemplate, sizeof kValidTemplate);
  reader.ReadWaveFormat();
  Require(reader.DataLength() == kEarlierD);

  file.Replace(data, size);
  try {
    const WaveFormat format = reader.ReadWaveFormat();
    Require(reader.IsOpen());
    Require(format.extraSize == 0 && format.extra == 0);
    if (!reader.RejectReason().empty()) {
      Require(format == WaveFormat{});
      Require(reader.DataLength() == kEarlierD);
      Require(reader.HandleOffset() == 20);
    } else {
      // The handle rests just past a data chunk header inside the file.
      Require(reader.HandleOffset() >= 44 && reader.HandleOffset() <= static_cast<std::int64_t>(size));
    }
  } catch (const TemplateError&) {
    Require(!reader.IsOpen());
    Require(reader.DataLength() == kEarlierD);
  }
  return 0;
}
