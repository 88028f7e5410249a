#include "audio/sdl/sdl_sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <span>
#include <string>
#include <utility>

#include "audio/errors.h"
#include "audio/sdl/sdl_converter.h"

namespace kivora::audio {
namespace {

constexpr int kFallbackRate = 48000;

// SDL's dummy driver aborts on a buffer that is not a power of two frames,
// so the period is the largest power of two that fits in 10 ms.
int PeriodFor(int rate) {
  const auto tenMilliseconds = static_cast<unsigned>(rate / 100);
  return static_cast<int>(std::bit_floor(std::max(tenMilliseconds, 64u)));
}

// The rate the default output runs at, so SDL need not resample again.
int NativeRate() {
  SDL_AudioSpec defaults{};
  if (SDL_GetDefaultAudioInfo(nullptr, &defaults, 0) == 0 && defaults.freq > 0) return defaults.freq;
  return kFallbackRate;
}

}  // namespace

std::unique_ptr<SdlSoundDevice> SdlSoundDevice::Open() {
  // Audio brings up SDL's event loop, which would take SIGINT and SIGTERM for
  // an event queue nobody reads: the program would no longer end on Ctrl+C or
  // a session's logout.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    throw DeviceError(std::string("no sound output: SDL audio did not start: ") + SDL_GetError());
  }
  std::unique_ptr<SdlSoundDevice> device(new SdlSoundDevice());  // from here its destructor cleans up
  device->driverName_ = SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "";

  SDL_AudioSpec wanted{};
  wanted.freq = NativeRate();
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(PeriodFor(wanted.freq));
  wanted.callback = &SdlSoundDevice::Pull;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // Format, channels and period stay as asked (SDL converts if it must).
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    throw DeviceError("no sound output: the default output device of the SDL driver '" + device->driverName_ +
                      "' could not be opened: " + SDL_GetError());
  }
  device->deviceId_ = id;  // closed by the destructor should the mixer fail to start
  device->mixer_ = std::make_unique<Mixer>(obtained.freq, std::make_shared<SdlStreamConverter>(),
                                           static_cast<std::size_t>(obtained.samples));
  device->periodFrames_ = obtained.samples;
  SDL_PauseAudioDevice(id, 0);
  return device;
}

SdlSoundDevice::~SdlSoundDevice() {
  // Closing joins the audio thread; only then may the mixer go, and with it
  // the conversion thread and its SDL streams, before SDL's audio quits.
  if (deviceId_ != 0) SDL_CloseAudioDevice(deviceId_);
  mixer_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Audio thread.
void SdlSoundDevice::Pull(void* device, std::uint8_t* stream, int length) noexcept {
  static_cast<SdlSoundDevice*>(device)->mixer_->Mix(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float)));
}

std::unique_ptr<SoundBuffer> SdlSoundDevice::CreateSoundBuffer(const BufferDescription& description,
                                                               const sound::WaveFormat& format) {
  return mixer_->CreateSoundBuffer(description, format);
}

EventHandle SdlSoundDevice::CreateEvent(std::function<void(EventHandle)> receiver) {
  return mixer_->CreateEvent(std::move(receiver));
}

void SdlSoundDevice::DestroyEvent(EventHandle event) { mixer_->DestroyEvent(event); }

void SdlSoundDevice::DispatchNotifications() { mixer_->DispatchNotifications(); }

std::unique_ptr<SoundDevice> OpenDefaultSoundDevice() { return SdlSoundDevice::Open(); }

}  // namespace kivora::audio
