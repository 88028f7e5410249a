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
// whole sound.
constexpr std::size_t kFramesPerPut = 512;

struct StreamDeleter {
  void operator()(SDL_AudioStream* stream) const noexcept { SDL_FreeAudioStream(stream); }
};

[[noreturn]] void Fail(const char* step) {
  throw DeviceError(std::string("sample conversion failed (") + step + "): " + SDL_GetError());
}

}  // namespace

std::size_t SdlStreamConverter::MaxOutputFrames(const WaveFormat& format, std::size_t frameCount,
                                                int deviceRate) const {
  // SDL gives at most one frame more than the exact ratio; the rest is margin.
  const std::uint64_t exact = static_cast<std::uint64_t>(frameCount) * static_cast<std::uint64_t>(deviceRate);
  return static_cast<std::size_t>((exact + format.samplesPerSec - 1) / format.samplesPerSec) + 16;
}

void SdlStreamConverter::ToDeviceRate(const WaveFormat& format, std::span<const std::uint8_t> frames, int deviceRate,
                                      const Sink& deliver) const {
  const SDL_AudioFormat sourceFormat = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  const auto channels = static_cast<Uint8>(format.channels);
  const std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(SDL_NewAudioStream(
      sourceFormat, channels, static_cast<int>(format.samplesPerSec), AUDIO_F32SYS, channels, deviceRate));
  if (!stream) Fail("SDL_NewAudioStream");

  std::vector<float> piece;
  const auto take = [&] {
    const int available = SDL_AudioStreamAvailable(stream.get());
    if (available <= 0) return;
    piece.resize(static_cast<std::size_t>(available) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream.get(), piece.data(), static_cast<int>(piece.size() * sizeof(float)));
    if (got < 0) Fail("SDL_AudioStreamGet");
    const std::size_t whole = static_cast<std::size_t>(got) / sizeof(float) / channels * channels;
    if (whole > 0) deliver(std::span<const float>(piece.data(), whole));
  };

  const std::size_t bytesPerPut = kFramesPerPut * format.blockAlign;
  for (std::size_t offset = 0; offset < frames.size(); offset += bytesPerPut) {
    const std::size_t size = std::min(bytesPerPut, frames.size() - offset);
    if (SDL_AudioStreamPut(stream.get(), frames.data() + offset, static_cast<int>(size)) != 0) {
      Fail("SDL_AudioStreamPut");
    }
    take();
  }
  if (SDL_AudioStreamFlush(stream.get()) != 0) Fail("SDL_AudioStreamFlush");
  take();
}

}  // namespace kivora::audio
