// The rest of every started voice's conversion, off the user-interface
// thread. Internal to the mixer. Play converts what a voice's first periods
// need and hands the rest over as a job; the thread converts the jobs a step
// at a time, taking turns in the order they came, so that a new sound never
// waits for the whole rest of an older one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "audio/sample_converter.h"
#include "audio/voice.h"
#include "sound/wave_format.h"

namespace kivora::audio {

// One voice's conversion, with its own copy of the bytes: the buffer may be
// rewritten or released while the voice plays. The job holds the voice's
// conversion side; however it ends (converted whole, failed, stopped, the
// thread gone), its end completes the voice.
class ConversionJob {
 public:
  // `frames` holds whole frames of `format`. The voice and the converter
  // must outlive the job.
  ConversionJob(Voice& voice, const SampleConverter& converter, const sound::WaveFormat& format,
                std::span<const std::uint8_t> frames, int deviceRate);
  ~ConversionJob() { voice_.Complete(); }
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // Appends at least `frames` more frames to the voice, or the rest of the
  // sound. Returns false once the sound is whole. Throws DeviceError.
  bool Step(std::size_t frames) { return conversion_->Step(frames, append_); }
  Voice& GetVoice() const noexcept { return voice_; }

 private:
  Voice& voice_;
  std::vector<std::uint8_t> bytes_;
  SampleConversion::Sink append_;
  std::unique_ptr<SampleConversion> conversion_;  // reads bytes_, so it goes first
};

class ConversionThread {
 public:
  // Device frames converted in one turn: a few tens of microseconds of work,
  // some 85 ms of sound at 48 kHz.
  static constexpr std::size_t kFramesPerStep = 4096;

  // Starts the thread; throws DeviceError when it cannot.
  ConversionThread();
  // Joins the thread; voices whose conversion was not done end where it
  // stopped.
  ~ConversionThread();
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // Joins the queue's end. Throws std::bad_alloc, and the job ends.
  void Submit(std::unique_ptr<ConversionJob> job);

 private:
  void Run() noexcept;
  std::unique_ptr<ConversionJob> Next() noexcept;  // null once the thread is to stop
  void Requeue(std::unique_ptr<ConversionJob> job) noexcept;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<ConversionJob>> jobs_;
  bool quit_ = false;
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace kivora::audio
