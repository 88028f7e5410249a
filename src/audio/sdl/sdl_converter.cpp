#include "audio/sdl/sdl_converter.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/errors.h"

namespace kivora::audio {
namespace {

// SDL 2.26 loses about the last 512 source frames of a stream that is given
// one large put and then flushed; puts of at most this many frames keep the
// whole sound. When resampling, the stream also holds back 512 source frames
// of look-ahead, so the first output comes after the second put.
constexpr std::size_t kFramesPerPut = 512;

struct StreamDeleter {
  void operator()(SDL_AudioStream* stream) const noexcept { SDL_FreeAudioStream(stream); }
};

[[noreturn]] void Fail(const char* step) {
  throw DeviceError(std::string("sample conversion failed (") + step + "): " + SDL_GetError());
}

// The stream is fed the same puts however the steps fall, so a stepped
// conversion gives exactly the samples of a whole one.
class SdlStreamConversion final : public SampleConversion {
 public:
  SdlStreamConversion(const sound::WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate)
      : frames_(frames), channels_(format.channels), bytesPerPut_(kFramesPerPut * format.blockAlign) {
    const SDL_AudioFormat sourceFormat = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    const auto channels = static_cast<Uint8>(format.channels);
    stream_.reset(SDL_NewAudioStream(sourceFormat, channels, static_cast<int>(format.samplesPerSec), AUDIO_F32SYS,
                                     channels, deviceRate));
    if (!stream_) Fail("SDL_NewAudioStream");
  }

  bool Step(std::size_t frames, const Sink& deliver) override {
    std::size_t delivered = 0;
    for (;;) {
      delivered += Take(deliver);
      if (flushed_) return false;
      if (delivered >= frames) return true;
      if (offset_ < frames_.size()) {
        const std::size_t size = std::min(bytesPerPut_, frames_.size() - offset_);
        if (SDL_AudioStreamPut(stream_.get(), frames_.data() + offset_, static_cast<int>(size)) != 0) {
          Fail("SDL_AudioStreamPut");
        }
        offset_ += size;
      } else {
        if (SDL_AudioStreamFlush(stream_.get()) != 0) Fail("SDL_AudioStreamFlush");
        flushed_ = true;
      }
    }
  }

 private:
  // Delivers what the stream holds; returns the frames delivered.
  std::size_t Take(const Sink& deliver) {
    const int available = SDL_AudioStreamAvailable(stream_.get());
    if (available <= 0) return 0;
    piece_.resize(static_cast<std::size_t>(available) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream_.get(), piece_.data(), static_cast<int>(piece_.size() * sizeof(float)));
    if (got < 0) Fail("SDL_AudioStreamGet");
    const std::size_t whole = static_cast<std::size_t>(got) / sizeof(float) / channels_ * channels_;
    if (whole > 0) deliver(std::span<const float>(piece_.data(), whole));
    return whole / channels_;
  }

  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream_;
  std::span<const std::uint8_t> frames_;
  std::size_t channels_;
  std::size_t bytesPerPut_;
  std::size_t offset_ = 0;  // bytes put so far
  bool flushed_ = false;
  std::vector<float> piece_;
};

}  // namespace

std::size_t SdlStreamConverter::MaxOutputFrames(const sound::WaveFormat& format, std::size_t frameCount,
                                                int deviceRate) const {
  // SDL gives at most one frame more than the exact ratio; the rest is margin.
  const std::uint64_t exact = static_cast<std::uint64_t>(frameCount) * static_cast<std::uint64_t>(deviceRate);
  return static_cast<std::size_t>((exact + format.samplesPerSec - 1) / format.samplesPerSec) + 16;
}

std::unique_ptr<SampleConversion> SdlStreamConverter::Begin(const sound::WaveFormat& format,
                                                            std::span<const std::uint8_t> frames,
                                                            int deviceRate) const {
  return std::make_unique<SdlStreamConversion>(format, frames, deviceRate);
}

}  // namespace kivora::audio
