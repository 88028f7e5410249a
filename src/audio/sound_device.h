// Our stand-in for the platform sound device: a device that creates sound
// buffers of B bytes in a wave format, plays them once from byte 0, mixed
// with every other playing buffer, and signals position notifications.
// The real device lives in audio/sdl; tests use the mixer directly or a fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "sound/wave_format.h"

namespace kivora::audio {

using EventHandle = std::uint32_t;  // non-zero when valid

// Flags of a sound buffer (the values the window passes; kept for fidelity).
inline constexpr std::uint32_t kCtrlPositionNotify = 256;
inline constexpr std::uint32_t kGetCurrentPosition2 = 65536;
inline constexpr std::uint32_t kSoundBufferFlags = kCtrlPositionNotify | kGetCurrentPosition2;  // 65792

struct BufferDescription {
  std::uint32_t flags = 0;
  std::int32_t bufferBytes = 0;  // B
};

inline constexpr int kMaxNotificationPositions = 4;

struct NotificationPosition {
  std::int32_t offset = 0;
  EventHandle event = 0;
};

// One sound buffer. Destroying it (releasing the last hold) ends its
// playback; after the destructor returns the audio thread no longer touches
// anything of it.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  virtual const sound::WaveFormat& Format() const noexcept = 0;
  virtual std::int32_t Length() const noexcept = 0;  // B
  // Replaces the positions; each event is signalled once per playback, when
  // the sound passes its offset (an offset in a trailing partial frame, at
  // the end). Throws DeviceError for an offset outside [0, B) or more than
  // kMaxNotificationPositions positions.
  virtual void SetNotificationPositions(std::span<const NotificationPosition> positions) = 0;
  // Copies bytes to [start, start + size); throws DeviceError past the end.
  // A playback already started keeps the bytes it started with.
  virtual void WriteBuffer(std::int32_t start, std::span<const std::uint8_t> bytes) = 0;
  // Starts playback from byte 0, once, mixed with every other playing
  // buffer; returns at once. No effect while this buffer is still playing.
  // A trailing partial frame (B not a multiple of the block align) is not
  // played. Throws DeviceError when the sound cannot be started.
  virtual void Play() = 0;
  // Writes the whole buffer (B bytes) as a WAV file; throws WriteError.
  virtual void SaveToFile(const std::filesystem::path& path) const = 0;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Validates the format with CheckDeviceFormat and B > 0 before allocating;
  // throws FormatError. The new buffer holds the format's silence.
  virtual std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description,
                                                         const sound::WaveFormat& format) = 0;
  // The receiver is called on the user-interface thread, from
  // DispatchNotifications, with the handle of each signalled event.
  virtual EventHandle CreateEvent(std::function<void(EventHandle)> receiver) = 0;
  virtual void DestroyEvent(EventHandle event) = 0;
  // Runs on the user-interface thread: delivers the notifications the audio
  // thread has signalled since the last call and frees finished voices.
  virtual void DispatchNotifications() = 0;
};

}  // namespace kivora::audio
