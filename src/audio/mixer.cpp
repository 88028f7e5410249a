#include "audio/mixer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "audio/errors.h"
#include "audio/spsc_queue.h"
#include "audio/wav_writer.h"

namespace kivora::audio {
namespace {

constexpr std::size_t kSignalQueueSize = 1024;

// Periods that Play converts after the start, before it leaves the rest to
// the conversion thread: 85 ms at 48 kHz and a 256-frame period, some
// 50-100 microseconds of work. With two periods of lead, a busy machine
// kept the thread waiting long enough for the audio thread to catch up.
constexpr std::size_t kLeadPeriods = 16;

// Device frames the conversion thread converts before it turns to the next
// voice: a few tens of microseconds of work, some 85 ms of sound at 48 kHz.
constexpr std::size_t kFramesPerStep = 4096;

struct ScheduledNotification {
  std::size_t frame = 0;  // device frame whose output signals the event
  EventHandle event = 0;
};

}  // namespace

struct Mixer::State {
  class Buffer;

  // One playback of one buffer, in device-rate samples. After the handover
  // the conversion thread may still be appending converted frames.
  struct Voice {
    std::unique_ptr<float[]> samples;  // `capacity` frames of `channels` interleaved
    std::size_t capacity = 0;
    std::size_t channels = 1;
    std::atomic<std::size_t> readyFrames{0};  // converted so far, published with release
    std::atomic<bool> complete{false};        // readyFrames is final
    std::array<ScheduledNotification, kMaxNotificationPositions> notifications{};
    std::size_t notificationCount = 0;  // sorted by frame
    std::atomic<bool> stopped{false};   // set by the user-interface thread
    // Set while the conversion thread holds the voice; cleared with release
    // after its last touch.
    std::atomic<bool> converting{false};

    // Audio thread only, from the handover on.
    std::size_t position = 0;
    std::size_t nextNotification = 0;

    // User-interface thread only: the buffer that plays it, until released,
    // and whether the audio thread has given it back.
    Buffer* owner = nullptr;
    bool returned = false;

    // One thread at a time: Play's, then the conversion thread's.
    void Append(std::span<const float> piece) noexcept {
      const std::size_t ready = readyFrames.load(std::memory_order_relaxed);
      const std::size_t count = std::min(piece.size() / channels, capacity - ready);
      std::copy_n(piece.begin(), count * channels, samples.get() + ready * channels);
      readyFrames.store(ready + count, std::memory_order_release);
    }
  };

  // The rest of a started voice's conversion, with its own copy of the
  // bytes: the buffer may be rewritten or released while the voice plays.
  struct Job {
    Voice* voice = nullptr;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<SampleConversion> conversion;

    // Last touch of the voice.
    void Finish() noexcept {
      voice->complete.store(true, std::memory_order_release);
      voice->converting.store(false, std::memory_order_release);
    }
  };

  // Converts the rest of every started voice a step at a time, taking turns,
  // so that a new sound never waits for the whole rest of an older one.
  class ConversionThread {
   public:
    ConversionThread() = default;
    ConversionThread(const ConversionThread&) = delete;
    ConversionThread& operator=(const ConversionThread&) = delete;
    ~ConversionThread() { Stop(); }

    // Takes the job, starting the thread at its first use. Throws
    // std::system_error, and then leaves the job with the caller.
    void Submit(std::unique_ptr<Job>& job) {
      {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread(&ConversionThread::Run, this);
        jobs_.push_back(std::move(job));
      }
      wake_.notify_one();
    }

    // Joins the thread; voices whose conversion was not done end where it
    // stopped.
    void Stop() noexcept {
      {
        const std::lock_guard lock(mutex_);
        quit_ = true;
      }
      wake_.notify_one();
      if (thread_.joinable()) thread_.join();
      for (const std::unique_ptr<Job>& job : jobs_) job->Finish();
      jobs_.clear();
    }

   private:
    void Run() {
#ifdef SCHED_BATCH
      // Woken by Play, the thread would otherwise often take the CPU of
      // the user-interface thread there and then, holding it back for the
      // whole rest of the sound; the lead covers the wait instead.
      const sched_param batch{};
      pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
      for (;;) {
        std::unique_ptr<Job> job;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
          if (quit_) return;
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        Voice* voice = job->voice;
        bool more = false;
        if (!voice->stopped.load(std::memory_order_acquire)) {
          try {
            more = job->conversion->Step(kFramesPerStep, [voice](std::span<const float> piece) { voice->Append(piece); });
          } catch (...) {
            // Nobody is left to tell: the sound ends where its conversion failed.
          }
        }
        if (more) {
          const std::lock_guard lock(mutex_);
          if (!quit_) {
            jobs_.push_back(std::move(job));
            continue;
          }
        }
        job->Finish();
      }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> jobs_;
    bool quit_ = false;
    std::thread thread_;
  };

  State(int rate, std::shared_ptr<const SampleConverter> sampleConverter, std::size_t periodFrames)
      : deviceRate(rate),
        converter(std::move(sampleConverter)),
        startFrames(periodFrames == 0 ? SampleConversion::kWholeSound : periodFrames),
        leadFrames(periodFrames == 0 ? 0 : kLeadPeriods * periodFrames) {
    inFlight.reserve(kMaxVoices);
  }

  void CollectFinished() noexcept;
  void CheckRoomForVoice() const;
  void Start(std::unique_ptr<Voice> voice) noexcept;
  void Mix(std::span<float> out) noexcept;

  const int deviceRate;
  const std::shared_ptr<const SampleConverter> converter;
  const std::size_t startFrames;  // converted before a voice starts
  const std::size_t leadFrames;   // then by Play, before the conversion thread

  // User-interface thread. Owns every voice until it has come back finished
  // and its conversion has let go of it.
  std::vector<std::unique_ptr<Voice>> inFlight;
  std::size_t returnedNotFreed = 0;
  ConversionThread conversions;
  std::map<EventHandle, std::function<void(EventHandle)>> receivers;
  EventHandle nextEvent = 1;
  bool mixerAlive = true;

  // Between the threads.
  SpscQueue<Voice*, kMaxVoices> started;   // ui -> audio
  SpscQueue<Voice*, kMaxVoices> finished;  // audio -> ui
  SpscQueue<EventHandle, kSignalQueueSize> signalled;
  std::atomic<std::size_t> droppedSignals{0};
  std::atomic<std::size_t> underruns{0};
  std::atomic<std::chrono::steady_clock::rep> firstMixed{0};

  // Audio thread only.
  std::array<Voice*, kMaxVoices> playing{};
  std::size_t playingCount = 0;
};

class Mixer::State::Buffer final : public SoundBuffer {
 public:
  Buffer(std::shared_ptr<State> state, const WaveFormat& format, std::int32_t length)
      : state_(std::move(state)), format_(format), bytes_(static_cast<std::size_t>(length), SilenceByte(format)) {}

  ~Buffer() override {
    if (voice_ != nullptr) {
      voice_->owner = nullptr;
      voice_->stopped.store(true, std::memory_order_release);
    }
  }

  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const WaveFormat& Format() const noexcept override { return format_; }
  std::int32_t Length() const noexcept override { return static_cast<std::int32_t>(bytes_.size()); }

  void SetNotificationPositions(std::span<const NotificationPosition> positions) override {
    if (positions.size() > positions_.size()) {
      throw DeviceError("SetNotificationPositions: " + std::to_string(positions.size()) +
                        " positions given, at most " + std::to_string(positions_.size()) + " supported");
    }
    for (const NotificationPosition& position : positions) {
      if (position.offset < 0 || position.offset >= Length()) {
        throw DeviceError("SetNotificationPositions: offset " + std::to_string(position.offset) +
                          " lies outside the buffer of " + std::to_string(Length()) + " bytes");
      }
    }
    std::copy(positions.begin(), positions.end(), positions_.begin());
    positionCount_ = positions.size();
  }

  void WriteBuffer(std::int32_t start, std::span<const std::uint8_t> bytes) override {
    if (start < 0 || start > Length() || bytes.size() > static_cast<std::size_t>(Length() - start)) {
      throw DeviceError("WriteBuffer: " + std::to_string(bytes.size()) + " bytes at offset " + std::to_string(start) +
                        " do not fit in the buffer of " + std::to_string(Length()) + " bytes");
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + start);
  }

  void Play() override {
    state_->CollectFinished();
    if (voice_ != nullptr || !state_->mixerAlive) return;
    state_->CheckRoomForVoice();

    const std::size_t blockAlign = format_.blockAlign;
    const std::size_t wholeFrames = bytes_.size() / blockAlign;
    const SampleConverter& sampleConverter = *state_->converter;
    auto voice = std::make_unique<Voice>();
    voice->channels = format_.channels;
    voice->capacity = sampleConverter.MaxOutputFrames(format_, wholeFrames, state_->deviceRate);
    voice->samples = std::make_unique_for_overwrite<float[]>(voice->capacity * voice->channels);

    for (std::size_t i = 0; i < positionCount_; ++i) {
      const auto sourceFrame = static_cast<std::uint64_t>(positions_[i].offset) / blockAlign;
      const std::uint64_t deviceFrame =
          sourceFrame * static_cast<std::uint64_t>(state_->deviceRate) / format_.samplesPerSec;
      voice->notifications[i] = {static_cast<std::size_t>(deviceFrame), positions_[i].event};
    }
    voice->notificationCount = positionCount_;
    std::stable_sort(voice->notifications.begin(), voice->notifications.begin() + positionCount_,
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });

    Voice* newVoice = voice.get();
    const auto append = [newVoice](std::span<const float> piece) { newVoice->Append(piece); };
    auto pending = std::make_unique<Job>();
    pending->voice = newVoice;
    pending->bytes.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(wholeFrames * blockAlign));
    pending->conversion = sampleConverter.Begin(format_, pending->bytes, state_->deviceRate);
    // Before the start, only enough for the first period it plays.
    bool more = pending->conversion->Step(state_->startFrames, append);
    if (!more && newVoice->readyFrames.load(std::memory_order_relaxed) == 0) return;  // not one whole frame
    if (more) {
      newVoice->converting.store(true, std::memory_order_relaxed);
    } else {
      newVoice->complete.store(true, std::memory_order_relaxed);
    }
    newVoice->owner = this;
    voice_ = newVoice;
    state_->Start(std::move(voice));  // publishes the flags and the first frames
    if (!more) return;

    // A lead before the conversion thread takes over, so that the thread
    // may wait its turn on a busy machine before the audio thread catches up.
    try {
      more = pending->conversion->Step(state_->leadFrames, append);
    } catch (...) {
      newVoice->converting.store(false, std::memory_order_relaxed);
      newVoice->stopped.store(true, std::memory_order_release);
      throw;
    }
    if (!more) {
      newVoice->converting.store(false, std::memory_order_relaxed);
      newVoice->complete.store(true, std::memory_order_release);
      return;
    }
    try {
      state_->conversions.Submit(pending);
    } catch (const std::system_error&) {
      // No thread to leave it to: the rest here, as when the sound had to be
      // converted whole before Play returned.
      newVoice->converting.store(false, std::memory_order_relaxed);
      try {
        while (pending->conversion->Step(SampleConversion::kWholeSound, append)) {
        }
      } catch (...) {
        newVoice->stopped.store(true, std::memory_order_release);
        throw;
      }
      newVoice->complete.store(true, std::memory_order_release);
    }
  }

  void SaveToFile(const std::filesystem::path& path) const override { WriteWaveFile(path, format_, bytes_); }

  void VoiceFinished() noexcept { voice_ = nullptr; }

 private:
  std::shared_ptr<State> state_;
  WaveFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::array<NotificationPosition, kMaxNotificationPositions> positions_{};
  std::size_t positionCount_ = 0;
  Voice* voice_ = nullptr;  // the playing voice, owned by the state
};

void Mixer::State::CollectFinished() noexcept {
  Voice* voice = nullptr;
  while (finished.TryPop(voice)) {
    if (voice->owner != nullptr) voice->owner->VoiceFinished();
    voice->owner = nullptr;
    voice->returned = true;
    ++returnedNotFreed;
  }
  if (returnedNotFreed == 0) return;
  returnedNotFreed -= std::erase_if(inFlight, [](const std::unique_ptr<Voice>& held) {
    return held->returned && !held->converting.load(std::memory_order_acquire);
  });
}

void Mixer::State::CheckRoomForVoice() const {
  if (inFlight.size() == kMaxVoices) {
    throw DeviceError("cannot start the sound: " + std::to_string(kMaxVoices) + " sounds are already playing");
  }
}

void Mixer::State::Start(std::unique_ptr<Voice> voice) noexcept {
  assert(inFlight.size() < kMaxVoices);
  // Cannot fail: every voice in the queue is also in inFlight.
  [[maybe_unused]] const bool queued = started.TryPush(voice.get());
  assert(queued);
  inFlight.push_back(std::move(voice));
}

// Audio thread: no allocation, no lock, no voice that was not handed over.
void Mixer::State::Mix(std::span<float> out) noexcept {
  assert(out.size() % 2 == 0);
  std::fill(out.begin(), out.end(), 0.0f);
  Voice* incoming = nullptr;
  bool anyStarted = false;
  while (playingCount < playing.size() && started.TryPop(incoming)) {
    playing[playingCount++] = incoming;
    anyStarted = true;
  }
  // Reading the steady clock neither allocates nor blocks.
  if (anyStarted) {
    firstMixed.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }

  const std::size_t outFrames = out.size() / 2;
  for (std::size_t v = 0; v < playingCount;) {
    Voice& voice = *playing[v];
    bool done = voice.stopped.load(std::memory_order_acquire);
    if (!done) {
      // `complete` first: once it is seen, readyFrames is the final count.
      const bool complete = voice.complete.load(std::memory_order_acquire);
      const std::size_t ready = voice.readyFrames.load(std::memory_order_acquire);
      const std::size_t count = std::min(outFrames, ready - voice.position);
      const float* source = voice.samples.get() + voice.position * voice.channels;
      if (voice.channels == 1) {
        for (std::size_t i = 0; i < count; ++i) {
          out[2 * i] += source[i];
          out[2 * i + 1] += source[i];
        }
      } else {
        for (std::size_t i = 0; i < 2 * count; ++i) out[i] += source[i];
      }
      voice.position += count;
      done = complete && voice.position == ready;
      if (!complete && count < outFrames) underruns.fetch_add(1, std::memory_order_relaxed);
      // Positions past the last frame (a trailing partial frame, a resampler
      // that gives a few frames less) are passed when the sound ends.
      while (voice.nextNotification < voice.notificationCount &&
             (done || voice.notifications[voice.nextNotification].frame < voice.position)) {
        if (!signalled.TryPush(voice.notifications[voice.nextNotification].event)) {
          droppedSignals.fetch_add(1, std::memory_order_relaxed);
        }
        ++voice.nextNotification;
      }
    }
    if (done) {
      [[maybe_unused]] const bool returned = finished.TryPush(&voice);  // room: see Start
      assert(returned);
      playing[v] = playing[--playingCount];
    } else {
      ++v;
    }
  }
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

Mixer::Mixer(int deviceRate, std::shared_ptr<const SampleConverter> converter, std::size_t periodFrames)
    : state_(std::make_shared<State>(deviceRate, std::move(converter), periodFrames)) {
  assert(deviceRate > 0 && state_->converter != nullptr);
}

Mixer::~Mixer() {
  state_->mixerAlive = false;
  state_->conversions.Stop();
}

int Mixer::DeviceRate() const noexcept { return state_->deviceRate; }

std::unique_ptr<SoundBuffer> Mixer::CreateSoundBuffer(const BufferDescription& description,
                                                      const WaveFormat& format) {
  CheckDeviceFormat(format);
  if (description.bufferBytes <= 0) {
    throw FormatError("sound buffer length B = " + std::to_string(description.bufferBytes) +
                      " bytes: a buffer needs at least one byte");
  }
  state_->CollectFinished();
  return std::make_unique<State::Buffer>(state_, format, description.bufferBytes);
}

EventHandle Mixer::CreateEvent(std::function<void(EventHandle)> receiver) {
  assert(receiver);
  const EventHandle event = state_->nextEvent++;
  state_->receivers.emplace(event, std::move(receiver));
  return event;
}

void Mixer::DestroyEvent(EventHandle event) { state_->receivers.erase(event); }

void Mixer::DispatchNotifications() {
  state_->CollectFinished();
  EventHandle event = 0;
  while (state_->signalled.TryPop(event)) {
    const auto it = state_->receivers.find(event);
    if (it == state_->receivers.end()) continue;  // destroyed since it was signalled
    const auto receiver = it->second;  // the receiver may destroy its own event
    receiver(event);
  }
}

void Mixer::Mix(std::span<float> out) noexcept { state_->Mix(out); }

std::size_t Mixer::VoicesInFlight() const noexcept { return state_->inFlight.size(); }

std::size_t Mixer::DroppedNotifications() const noexcept {
  return state_->droppedSignals.load(std::memory_order_relaxed);
}

std::size_t Mixer::ConversionUnderruns() const noexcept {
  return state_->underruns.load(std::memory_order_relaxed);
}

std::chrono::steady_clock::time_point Mixer::LastVoiceFirstMixed() const noexcept {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(state_->firstMixed.load(std::memory_order_relaxed)));
}

}  // namespace kivora::audio
