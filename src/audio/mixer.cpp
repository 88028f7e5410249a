#include "audio/mixer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/conversion_thread.h"
#include "audio/errors.h"
#include "audio/spsc_queue.h"
#include "audio/voice.h"
#include "sound/wav_writer.h"

namespace kivora::audio {
namespace {

constexpr std::size_t kSignalQueueSize = 1024;

// Periods that Play converts after the start, before it leaves the rest to
// the conversion thread: 85 ms at 48 kHz and a 256-frame period, some
// 50-100 microseconds of work. With two periods of lead, a busy machine
// kept the thread waiting long enough for the audio thread to catch up.
constexpr std::size_t kLeadPeriods = 16;

}  // namespace

struct Mixer::State {
  class Buffer;

  State(int rate, std::shared_ptr<const SampleConverter> sampleConverter, std::size_t periodFrames)
      : deviceRate(rate),
        converter(std::move(sampleConverter)),
        startFrames(periodFrames == 0 ? SampleConversion::kWholeSound : periodFrames),
        leadFrames(periodFrames == 0 ? 0 : kLeadPeriods * periodFrames) {
    inFlight.reserve(kMaxVoices);
    // A mixer that converts whole sounds before their start needs no thread.
    if (periodFrames != 0) conversions = std::make_unique<ConversionThread>();
  }

  // User-interface thread.
  void CollectFinished() noexcept;
  void CheckRoomForVoice() const;
  void Start(std::unique_ptr<Voice> voice) noexcept;
  void Continue(std::unique_ptr<ConversionJob> job);

  // Audio thread.
  void Mix(std::span<float> out) noexcept;
  void TakeStartedVoices() noexcept;
  bool MixVoice(Voice& voice, std::span<float> out) noexcept;
  void GiveBack(std::size_t index) noexcept;
  void Signal(EventHandle event) noexcept;

  const int deviceRate;
  const std::shared_ptr<const SampleConverter> converter;
  const std::size_t startFrames;  // converted before a voice starts
  const std::size_t leadFrames;   // then by Play, before the conversion thread

  // User-interface thread. Owns every voice until it has come back finished
  // and its conversion has let go of it.
  std::vector<std::unique_ptr<Voice>> inFlight;
  std::size_t returnedNotFreed = 0;
  std::unique_ptr<ConversionThread> conversions;  // gone with the mixer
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

class Mixer::State::Buffer final : public SoundBuffer, private VoiceOwner {
 public:
  Buffer(std::shared_ptr<State> state, const sound::WaveFormat& format, std::int32_t length)
      : state_(std::move(state)), format_(format), bytes_(static_cast<std::size_t>(length), sound::SilenceByte(format)) {}

  ~Buffer() override {
    if (voice_ != nullptr) voice_->Release();
  }

  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const sound::WaveFormat& Format() const noexcept override { return format_; }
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

    const std::span<const std::uint8_t> frames(bytes_.data(), bytes_.size() / format_.blockAlign * format_.blockAlign);
    std::unique_ptr<Voice> voice = NewVoice(frames.size() / format_.blockAlign);
    // After the voice, which must outlive it: the job's end completes the voice.
    auto job = std::make_unique<ConversionJob>(*voice, *state_->converter, format_, frames, state_->deviceRate);
    // Before the start, only enough for the first period it plays.
    if (!job->Step(state_->startFrames)) {
      job.reset();  // complete before the audio thread first sees it
      if (voice->ReadyFrames() == 0) return;  // not one whole frame
    }
    voice_ = voice.get();
    state_->Start(std::move(voice));
    if (job) state_->Continue(std::move(job));
  }

  void SaveToFile(const std::filesystem::path& path) const override { WriteWaveFile(path, format_, bytes_); }

 private:
  void VoiceFinished() noexcept override { voice_ = nullptr; }

  std::unique_ptr<Voice> NewVoice(std::size_t frames) {
    auto voice = std::make_unique<Voice>(format_.channels,
                                         state_->converter->MaxOutputFrames(format_, frames, state_->deviceRate));
    voice->SetOwner(this);
    ScheduleNotifications(*voice);
    return voice;
  }

  // The positions as device frames, each rounded down.
  void ScheduleNotifications(Voice& voice) const noexcept {
    std::array<ScheduledNotification, kMaxNotificationPositions> scheduled{};
    for (std::size_t i = 0; i < positionCount_; ++i) {
      const auto sourceFrame = static_cast<std::uint64_t>(positions_[i].offset) / format_.blockAlign;
      const std::uint64_t deviceFrame =
          sourceFrame * static_cast<std::uint64_t>(state_->deviceRate) / format_.samplesPerSec;
      scheduled[i] = {static_cast<std::size_t>(deviceFrame), positions_[i].event};
    }
    voice.Schedule(std::span(scheduled.data(), positionCount_));
  }

  std::shared_ptr<State> state_;
  sound::WaveFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::array<NotificationPosition, kMaxNotificationPositions> positions_{};
  std::size_t positionCount_ = 0;
  Voice* voice_ = nullptr;  // the playing voice, owned by the state
};

void Mixer::State::CollectFinished() noexcept {
  Voice* voice = nullptr;
  while (finished.TryPop(voice)) {
    voice->Finish();
    ++returnedNotFreed;
  }
  if (returnedNotFreed == 0) return;
  returnedNotFreed -= std::erase_if(inFlight, [](const std::unique_ptr<Voice>& held) { return held->Freeable(); });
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

// A lead before the conversion thread takes over, so that the thread may
// wait its turn on a busy machine before the audio thread catches up.
void Mixer::State::Continue(std::unique_ptr<ConversionJob> job) {
  assert(conversions != nullptr);
  Voice& voice = job->GetVoice();
  try {
    if (job->Step(leadFrames)) conversions->Submit(std::move(job));
  } catch (...) {
    voice.Stop();  // a play that fails does not sound
    throw;
  }
}

// Audio thread: no allocation, no lock, no voice that was not handed over.
void Mixer::State::Mix(std::span<float> out) noexcept {
  assert(out.size() % 2 == 0);
  std::fill(out.begin(), out.end(), 0.0f);
  TakeStartedVoices();
  for (std::size_t v = 0; v < playingCount;) {
    if (MixVoice(*playing[v], out)) {
      GiveBack(v);
    } else {
      ++v;
    }
  }
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

void Mixer::State::TakeStartedVoices() noexcept {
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
}

// True when the voice has ended.
bool Mixer::State::MixVoice(Voice& voice, std::span<float> out) noexcept {
  if (voice.IsStopped()) return true;
  const Voice::Played played = voice.AddTo(out);
  if (played.late) underruns.fetch_add(1, std::memory_order_relaxed);
  voice.PassPositions(played.ended, [this](EventHandle event) { Signal(event); });
  return played.ended;
}

void Mixer::State::GiveBack(std::size_t index) noexcept {
  [[maybe_unused]] const bool returned = finished.TryPush(playing[index]);  // room: see Start
  assert(returned);
  playing[index] = playing[--playingCount];
}

void Mixer::State::Signal(EventHandle event) noexcept {
  if (!signalled.TryPush(event)) droppedSignals.fetch_add(1, std::memory_order_relaxed);
}

Mixer::Mixer(int deviceRate, std::shared_ptr<const SampleConverter> converter, std::size_t periodFrames)
    : state_(std::make_shared<State>(deviceRate, std::move(converter), periodFrames)) {
  assert(deviceRate > 0 && state_->converter != nullptr);
}

Mixer::~Mixer() {
  state_->mixerAlive = false;
  state_->conversions.reset();
}

int Mixer::DeviceRate() const noexcept { return state_->deviceRate; }

std::unique_ptr<SoundBuffer> Mixer::CreateSoundBuffer(const BufferDescription& description,
                                                      const sound::WaveFormat& format) {
  sound::CheckDeviceFormat(format);
  if (description.bufferBytes <= 0) {
    throw sound::FormatError("sound buffer length B = " + std::to_string(description.bufferBytes) +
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
