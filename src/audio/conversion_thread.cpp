#include "audio/conversion_thread.h"

#include <pthread.h>
#include <sched.h>

#include <string>
#include <system_error>
#include <utility>

#include "audio/errors.h"

namespace kivora::audio {

ConversionJob::ConversionJob(Voice& voice, const SampleConverter& converter, const sound::WaveFormat& format,
                             std::span<const std::uint8_t> frames, int deviceRate)
    : voice_(voice),
      bytes_(frames.begin(), frames.end()),
      append_([&voice](std::span<const float> piece) { voice.Append(piece); }),
      conversion_(converter.Begin(format, bytes_, deviceRate)) {}

ConversionThread::ConversionThread() {
  try {
    thread_ = std::thread(&ConversionThread::Run, this);
  } catch (const std::system_error& error) {
    throw DeviceError(std::string("cannot start the sound conversion thread: ") + error.what());
  }
}

ConversionThread::~ConversionThread() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
  jobs_.clear();
}

void ConversionThread::Submit(std::unique_ptr<ConversionJob> job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ConversionThread::Run() noexcept {
#ifdef SCHED_BATCH
  // Woken by Play, the thread would otherwise often take the CPU of the
  // user-interface thread there and then, holding it back for the whole
  // rest of the sound; Play's lead covers the wait instead.
  const sched_param batch{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
  while (std::unique_ptr<ConversionJob> job = Next()) {
    bool more = false;
    if (!job->GetVoice().IsStopped()) {
      try {
        more = job->Step(kFramesPerStep);
      } catch (...) {
        // Nobody is left to tell: the sound ends where its conversion failed.
      }
    }
    if (more) Requeue(std::move(job));
  }
}

std::unique_ptr<ConversionJob> ConversionThread::Next() noexcept {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
  if (quit_) return nullptr;
  std::unique_ptr<ConversionJob> job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void ConversionThread::Requeue(std::unique_ptr<ConversionJob> job) noexcept {
  const std::lock_guard lock(mutex_);
  if (quit_) return;
  try {
    jobs_.push_back(std::move(job));
  } catch (...) {
    // No room to keep it, as when its conversion fails: the sound ends here.
  }
}

}  // namespace kivora::audio
