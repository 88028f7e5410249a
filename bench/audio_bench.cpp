// The play road through the real SDL device (SDL's dummy driver unless
// SDL_AUDIODRIVER says otherwise):
// - PlayToFirstSample: from the play request to the Mix that outputs the new
//   sound's first frame (timed on the audio thread), against that play's own
//   render time plus one device period (goal_ms shows the median goal); noticed_p99_ms is the same road until this
//   thread sees the sound's first notification, which adds this thread's own
//   scheduling delays on a busy machine;
// - RingMemory: resident size after 2000 accepted plays, with the ring full.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/sdl/sdl_converter.h"
#include "audio/sdl/sdl_sound_device.h"
#include "ui/sound_controller.h"
#include "sound/wav_writer.h"
#include "render/render.h"

namespace {

using namespace kivora::audio;
namespace sound = kivora::sound;
namespace ui = kivora::ui;
using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

class BenchClock final : public ui::Clock {
 public:
  std::chrono::steady_clock::time_point Now() override { return now; }
  std::chrono::steady_clock::time_point now{};
};

// MakeSound takes the snapshot just before the render.
class BenchControls final : public ui::ParameterSource, public ui::PlayButton {
 public:
  kivora::render::SoundParameters ReadSoundParameters() override {
    snapshot = std::chrono::steady_clock::now();
    return {};
  }
  void SetPlayEnabled(bool) override {}
  std::chrono::steady_clock::time_point snapshot{};
};

// A wav.wav of the given format in a folder of its own.
class BenchTemplate {
 public:
  BenchTemplate(const sound::WaveFormat& format, std::int32_t dataLength) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const auto bytes = sound::EncodeWaveFile(format, std::vector<std::uint8_t>(static_cast<std::size_t>(dataLength)));
    std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  ~BenchTemplate() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  BenchTemplate(const BenchTemplate&) = delete;
  BenchTemplate& operator=(const BenchTemplate&) = delete;
  std::filesystem::path path() const { return dir_ / "wav.wav"; }

 private:
  std::filesystem::path dir_;
};

// Forwards to the real device; every buffer also signals `probe` when its
// first frame leaves the mixer, and notes when MakeSound writes the render.
class ProbeDevice final : public SoundDevice {
 public:
  explicit ProbeDevice(SoundDevice& inner) : inner_(inner) {
    probe_ = inner_.CreateEvent([this](EventHandle) { heard = true; });
  }

  class Buffer final : public SoundBuffer {
   public:
    Buffer(std::unique_ptr<SoundBuffer> inner, EventHandle probe, std::chrono::steady_clock::time_point& written)
        : inner_(std::move(inner)), probe_(probe), written_(written) {}
    const sound::WaveFormat& Format() const noexcept override { return inner_->Format(); }
    std::int32_t Length() const noexcept override { return inner_->Length(); }
    void SetNotificationPositions(std::span<const NotificationPosition> positions) override {
      count_ = std::min(positions.size(), positions_.size() - 1);
      std::copy_n(positions.begin(), count_, positions_.begin());
    }
    void WriteBuffer(std::int32_t start, std::span<const std::uint8_t> bytes) override {
      written_ = std::chrono::steady_clock::now();
      inner_->WriteBuffer(start, bytes);
    }
    void Play() override {
      positions_[count_] = {0, probe_};
      inner_->SetNotificationPositions(std::span(positions_.data(), count_ + 1));
      inner_->Play();
    }
    void SaveToFile(const std::filesystem::path& path) const override { inner_->SaveToFile(path); }

   private:
    std::unique_ptr<SoundBuffer> inner_;
    EventHandle probe_;
    std::chrono::steady_clock::time_point& written_;
    std::array<NotificationPosition, kMaxNotificationPositions> positions_{};
    std::size_t count_ = 0;
  };

  std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description,
                                                 const sound::WaveFormat& format) override {
    return std::make_unique<Buffer>(inner_.CreateSoundBuffer(description, format), probe_, written);
  }
  EventHandle CreateEvent(std::function<void(EventHandle)> receiver) override {
    return inner_.CreateEvent(std::move(receiver));
  }
  void DestroyEvent(EventHandle event) override { inner_.DestroyEvent(event); }
  void DispatchNotifications() override { inner_.DispatchNotifications(); }

  bool heard = false;
  std::chrono::steady_clock::time_point written{};

 private:
  SoundDevice& inner_;
  EventHandle probe_ = 0;
};

std::unique_ptr<SdlSoundDevice> OpenBenchDevice() {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return SdlSoundDevice::Open();
}

double ProcStatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  }
  return -1;
}

// The value that `fraction` of the samples do not exceed (nearest rank).
double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void WaitUntilSilent(SdlSoundDevice& device) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (device.GetMixer().VoicesInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    device.DispatchNotifications();
    std::this_thread::sleep_for(2ms);
  }
}

// Arguments: the template's sample rate, its channels and bits.
void PlayToFirstSample(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto channels = static_cast<std::uint16_t>(state.range(1));
  const auto bits = static_cast<std::uint16_t>(state.range(2));
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  const sound::WaveFormat format{1, channels, rate, rate * align, align, bits, 0, 0};
  const BenchTemplate wav(format, static_cast<std::int32_t>(rate));

  const auto device = OpenBenchDevice();
  ProbeDevice probe(*device);
  BenchClock clock;
  BenchControls controls;
  ui::SoundController controller(probe, wav.path(), controls, controls, clock);
  controller.CreateEvents([](EventHandle) {});

  // The conversion of one render: the whole of it, and the part that Play
  // does before the start.
  constexpr int kRepeats = 20;
  const kivora::render::SampleBuffer samples = kivora::render::RenderSamples({}, static_cast<std::int32_t>(rate) - 1);
  const std::size_t wholeFrames = samples.size() / align * align;
  auto mark = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepeats; ++i) {
    benchmark::DoNotOptimize(SdlStreamConverter().ConvertAll(
        format, std::span<const std::uint8_t>(samples.data(), wholeFrames), device->DeviceRate()));
  }
  const double convertSeconds = Seconds(std::chrono::steady_clock::now() - mark).count() / kRepeats;
  // What Play converts of it before the start: the first period.
  mark = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepeats; ++i) {
    const auto conversion = SdlStreamConverter().Begin(
        format, std::span<const std::uint8_t>(samples.data(), wholeFrames), device->DeviceRate());
    conversion->Step(static_cast<std::size_t>(device->PeriodFrames()),
                     [](std::span<const float> piece) { benchmark::DoNotOptimize(piece.data()); });
  }
  const double startSeconds = Seconds(std::chrono::steady_clock::now() - mark).count() / kRepeats;
  const double periodSeconds = static_cast<double>(device->PeriodFrames()) / device->DeviceRate();

  // Requests at a random point of the device period, as a click would come.
  std::minstd_rand random(1);
  std::uniform_int_distribution<int> phase(0, static_cast<int>(periodSeconds * 1e6));
  std::vector<double> latencies;  // to the Mix that sounds the first frame, on the audio thread
  std::vector<double> noticed;    // to the probe's notification, on this thread
  std::vector<double> renders;    // each play's own render, the goal's first term
  std::vector<double> playCalls;
  std::vector<double> beyondRender;  // latency less the play's render: within one period is the goal
  std::size_t overGoal = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
    clock.now += 1s;
    probe.heard = false;
    const auto start = std::chrono::steady_clock::now();
    controller.Play();
    playCalls.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
    while (!probe.heard) device->DispatchNotifications();
    noticed.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
    const double latency = Seconds(device->GetMixer().LastVoiceFirstMixed() - start).count();
    const double render = Seconds(probe.written - controls.snapshot).count();
    state.SetIterationTime(latency);
    latencies.push_back(latency);
    renders.push_back(render);
    beyondRender.push_back(latency - render);
    overGoal += latency > render + periodSeconds;
  }
  const double renderSeconds = Percentile(renders, 0.5);
  state.counters["render_ms"] = renderSeconds * 1e3;
  state.counters["convert_ms"] = convertSeconds * 1e3;
  state.counters["convert_first_ms"] = startSeconds * 1e3;
  state.counters["play_call_ms"] = Percentile(playCalls, 0.5) * 1e3;
  state.counters["period_ms"] = periodSeconds * 1e3;
  state.counters["goal_ms"] = (renderSeconds + periodSeconds) * 1e3;
  state.counters["p50_ms"] = Percentile(latencies, 0.5) * 1e3;
  state.counters["p99_ms"] = Percentile(latencies, 0.99) * 1e3;
  state.counters["worst_ms"] = Percentile(latencies, 1.0) * 1e3;
  state.counters["beyond_render_p99_ms"] = Percentile(beyondRender, 0.99) * 1e3;
  state.counters["noticed_p99_ms"] = Percentile(noticed, 0.99) * 1e3;
  state.counters["over_goal"] = static_cast<double>(overGoal);
  state.counters["underruns"] = static_cast<double>(device->GetMixer().ConversionUnderruns());
  state.counters["device_hz"] = device->DeviceRate();
  state.SetLabel(device->DriverName());
  WaitUntilSilent(*device);
}
BENCHMARK(PlayToFirstSample)
    ->ArgNames({"rate", "channels", "bits"})
    ->Args({11025, 1, 8})
    ->Args({44100, 1, 8})
    ->Args({44100, 2, 16})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Argument: milliseconds between plays in real time (the fake clock moves
// 0.2 s per play, so none is dropped). At 10 ms, about a hundred voices are
// in flight, ten times what the 0.12 s interval allows.
void RingMemory(benchmark::State& state) {
  constexpr int kPlays = 2000;
  const auto pace = std::chrono::milliseconds(state.range(0));
  for (auto _ : state) {
    const BenchTemplate wav(sound::kDefaultWaveFormat, 11025);  // B = 11025
    const auto device = OpenBenchDevice();
    BenchClock clock;
    BenchControls controls;
    ui::SoundController controller(*device, wav.path(), controls, controls, clock);
    const double before = ProcStatusMegabytes("VmRSS:");
    std::size_t mostVoices = 0;
    for (int play = 0; play < kPlays; ++play) {
      clock.now += 200ms;
      controller.Play();
      device->DispatchNotifications();
      mostVoices = std::max(mostVoices, device->GetMixer().VoicesInFlight());
      std::this_thread::sleep_for(pace);
    }
    const double afterPlays = ProcStatusMegabytes("VmRSS:");
    WaitUntilSilent(*device);
    int held = 0;
    for (int slot = 0; slot < ui::SoundController::kRingSlots; ++slot) held += controller.Slot(slot) != nullptr;

    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_plays_MB"] = afterPlays;
    state.counters["rss_silent_MB"] = ProcStatusMegabytes("VmRSS:");
    state.counters["rss_peak_MB"] = ProcStatusMegabytes("VmHWM:");
    state.counters["ring_buffers"] = held;
    state.counters["most_voices"] = static_cast<double>(mostVoices);
    state.counters["underruns"] = static_cast<double>(device->GetMixer().ConversionUnderruns());
  }
}
BENCHMARK(RingMemory)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
