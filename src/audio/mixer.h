// The mixer: the sound device's logic without any audio driver. It creates
// sound buffers, and when one starts it converts the buffer's bytes to float
// samples at the device rate (a voice): only what the first device period
// needs before the voice goes to the audio thread, then a lead of some
// periods, and the rest on a conversion thread of the mixer's own, which
// keeps ahead of the audio thread. The audio thread pulls the sum of all
// playing voices with Mix.
//
// Threads: everything but Mix runs on the user-interface thread. Mix runs on
// the audio thread and only touches voices it was handed through a lock-free
// queue; it allocates nothing and never blocks. The conversion thread only
// appends to the voices it was given. A voice whose buffer is released is
// flagged stopped and dropped by the next Mix; finished and stopped voices
// go back through a second queue and are freed on the user-interface thread
// (DispatchNotifications, or the next CreateSoundBuffer or Play) once their
// conversion has let go of them too, so converted samples exist only while a
// buffer plays. Position notifications travel back through a third queue.
// A voice's life is written down in voice.h, the conversion thread's turns
// in conversion_thread.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>

#include "audio/sample_converter.h"
#include "audio/sound_device.h"

namespace kivora::audio {

// Voices that may be playing, or waiting to be freed, at one time. A sound
// lasts a second at most and plays are at least 0.12 s apart, so the window
// keeps fewer than ten.
inline constexpr std::size_t kMaxVoices = 256;

class Mixer final : public SoundDevice {
 public:
  // Output: 32-bit float, stereo interleaved, at deviceRate frames per second.
  // Play converts periodFrames frames of a voice (at least) before it
  // starts, sixteen periods more after it, and leaves the rest to the
  // conversion thread; 0 converts the whole sound before it starts, and no
  // conversion thread is needed. Throws DeviceError when the conversion
  // thread cannot start.
  Mixer(int deviceRate, std::shared_ptr<const SampleConverter> converter, std::size_t periodFrames = 0);
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int DeviceRate() const noexcept;

  // Buffers may outlive the mixer; they then no longer sound. Play throws
  // DeviceError when kMaxVoices voices are already in flight.
  std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description,
                                                 const sound::WaveFormat& format) override;
  EventHandle CreateEvent(std::function<void(EventHandle)> receiver) override;
  void DestroyEvent(EventHandle event) override;
  void DispatchNotifications() override;

  // Audio thread. Writes out.size() / 2 stereo frames: the sum of the playing
  // voices, each clipped to [-1, 1], or silence.
  void Mix(std::span<float> out) noexcept;

  // Voices started and not yet freed (user-interface thread).
  std::size_t VoicesInFlight() const noexcept;
  // Notifications lost because the user-interface thread did not collect
  // them in time (the queue holds 1024).
  std::size_t DroppedNotifications() const noexcept;
  // Periods in which a voice ran out of converted samples before its end:
  // the conversion thread fell behind and the rest of the sound came late.
  std::size_t ConversionUnderruns() const noexcept;
  // When the audio thread began the Mix that sounded the latest started
  // voice's first frames (a steady-clock time; the epoch before any).
  std::chrono::steady_clock::time_point LastVoiceFirstMixed() const noexcept;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kivora::audio
