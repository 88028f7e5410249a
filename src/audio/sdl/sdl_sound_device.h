// The real sound device: SDL's default output, opened as 32-bit float stereo
// at the device's own rate with a period of at most 10 ms, pulling from a
// Mixer. The driver is SDL's choice, so SDL_AUDIODRIVER=dummy or disk (with
// SDL_DISKAUDIOFILE) runs it without a sound card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/mixer.h"
#include "audio/sound_device.h"

namespace kivora::audio {

class SdlSoundDevice final : public SoundDevice {
 public:
  // Throws DeviceError when no output device can be opened.
  static std::unique_ptr<SdlSoundDevice> Open();
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description,
                                                 const sound::WaveFormat& format) override;
  EventHandle CreateEvent(std::function<void(EventHandle)> receiver) override;
  void DestroyEvent(EventHandle event) override;
  void DispatchNotifications() override;

  int DeviceRate() const noexcept { return mixer_->DeviceRate(); }
  int PeriodFrames() const noexcept { return periodFrames_; }
  const std::string& DriverName() const noexcept { return driverName_; }
  const Mixer& GetMixer() const noexcept { return *mixer_; }

 private:
  SdlSoundDevice() = default;
  static void Pull(void* device, std::uint8_t* stream, int length) noexcept;

  // Set before the device is unpaused and kept until it is closed.
  std::unique_ptr<Mixer> mixer_;
  std::uint32_t deviceId_ = 0;
  int periodFrames_ = 0;
  std::string driverName_;
};

// Opens the default output as an SdlSoundDevice (the driver follows SDL's own
// environment variables). Throws DeviceError when no output device can be
// opened.
std::unique_ptr<SoundDevice> OpenDefaultSoundDevice();

}  // namespace kivora::audio
