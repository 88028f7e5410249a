// Prints one line per render, its settings, N and a hash of its bytes, for
// comparing two builds of the render (this tree and an older one built
// apart, from the same source file): random settings over every list entry,
// switch set and both sliders' edges with N from 99 to 300001, then the
// nineteen templates at four rates. Uses only the render's public API.
//
//   kivora-render-bytes random SEED COUNT      random renders SEED .. SEED + COUNT - 1
//   kivora-render-bytes templates
//   kivora-render-bytes dump SEED              the raw bytes of random render SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/catalog.h"
#include "render/noise.h"
#include "render/render.h"

namespace {

namespace kr = kivora::render;

struct Job {
  kr::SoundParameters params;
  std::int32_t n = 1;
  std::uint64_t seed = 0;
};

Job RandomJob(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  Job job;
  job.seed = seed;
  kr::SoundParameters& p = job.params;
  p.waveform = static_cast<std::int16_t>(pick(0, kr::kWaveformCount - 1));
  p.envelope = static_cast<std::int16_t>(pick(0, kr::kEnvelopeCount - 1));
  p.pitchMode = static_cast<std::int16_t>(pick(0, kr::kPitchModeCount - 1));
  const int switches = pick(0, 31);
  p.waveVariation = switches & 1;
  p.bigChange = switches & 2;
  p.bpo = switches & 4;
  p.vcf = switches & 8;
  p.resonance = switches & 16;
  const int pitchEdge = pick(0, 9);
  p.pitch = static_cast<std::int16_t>(pitchEdge == 0 ? kr::kMinPitch : pitchEdge == 1 ? kr::kMaxPitch
                                                                                        : pick(kr::kMinPitch, kr::kMaxPitch));
  const int vcfEdge = pick(0, 9);
  p.vcfLevel = static_cast<std::int16_t>(vcfEdge == 0 ? kr::kMinVcfLevel : vcfEdge == 1 ? kr::kMaxVcfLevel
                                                                                         : pick(kr::kMinVcfLevel, kr::kMaxVcfLevel));
  static const std::int32_t kRates[] = {8000, 11025, 16000, 22050, 44100, 48000, 96000, 200000};
  switch (pick(0, 3)) {
    case 0:
      job.n = kRates[pick(0, 7)] - 1;
      break;
    case 1:
      job.n = pick(99, 300001);
      break;
    default:  // mostly short, as most template rates are
      job.n = static_cast<std::int32_t>(99 * std::exp(std::uniform_real_distribution<double>(0, std::log(300001 / 99.0))(rng)));
      break;
  }
  return job;
}

std::vector<std::uint8_t> Render(const Job& job) {
  kr::SeedProcessNoise(job.seed);
  return kr::RenderSamples(job.params, job.n);
}

std::uint64_t Hash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3;
  return h;
}

std::string Line(const Job& job, std::uint64_t hash) {
  const kr::SoundParameters& p = job.params;
  char text[200];
  std::snprintf(text, sizeof text, "%llu w%d e%d m%d s%d%d%d%d%d P%d C%d N%d %016llx",
                static_cast<unsigned long long>(job.seed), p.waveform, p.envelope, p.pitchMode, p.waveVariation,
                p.bigChange, p.bpo, p.vcf, p.resonance, p.pitch, p.vcfLevel, job.n,
                static_cast<unsigned long long>(hash));
  return text;
}

// Renders on every core up to eight; the noise generator is one per process,
// so "Noise" jobs render on the calling thread, one at a time.
void RunAll(const std::vector<Job>& jobs) {
  std::vector<std::string> lines(jobs.size());
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t k = t; k < jobs.size(); k += threads) {
        if (jobs[k].params.waveform == 4) continue;
        lines[k] = Line(jobs[k], Hash(kr::RenderSamples(jobs[k].params, jobs[k].n)));
      }
    });
  }
  for (auto& th : pool) th.join();
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (jobs[k].params.waveform == 4) lines[k] = Line(jobs[k], Hash(Render(jobs[k])));
    std::puts(lines[k].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "random" && argc == 4) {
    const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
    std::vector<Job> jobs;
    for (std::uint64_t k = 0; k < count; ++k) jobs.push_back(RandomJob(first + k));
    RunAll(jobs);
    return 0;
  }
  if (mode == "templates") {
    std::vector<Job> jobs;
    for (std::int32_t rate : {11025, 22050, 44100, 48000}) {
      for (const kr::SoundTemplate& t : kr::kSoundTemplates) {
        Job job;
        kr::ApplySoundTemplate(t, job.params);
        job.n = rate - 1;
        job.seed = static_cast<std::uint64_t>(rate);
        jobs.push_back(job);
      }
    }
    RunAll(jobs);
    return 0;
  }
  if (mode == "dump" && argc == 3) {
    const std::vector<std::uint8_t> bytes = Render(RandomJob(std::strtoull(argv[2], nullptr, 10)));
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
  }
  std::fprintf(stderr, "usage: %s random SEED COUNT | templates | dump SEED\n", argv[0]);
  return 2;
}
