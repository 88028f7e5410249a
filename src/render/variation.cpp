#include "render/variation.h"

#include <array>
#include <limits>

#include "render/split_mix64.h"

namespace kivora::render {

namespace {

// Drawn from SplitMix64 from seed ^ a constant per kind of draw: streams
// apart from each other and from the noise generator's, which starts from
// the seed.
class SettingDraws {
 public:
  SettingDraws(std::uint64_t seed, std::uint64_t stream) : mix_(seed ^ stream) {}

  // Evenly in [0, count): draws past the last whole multiple of count are
  // drawn again, so no value is favoured.
  std::uint64_t Below(std::uint64_t count) {
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % count;
    for (;;) {
      const std::uint64_t value = mix_.Next();
      if (value < limit) return value % count;
    }
  }

  int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<std::uint64_t>(high - low + 1))); }

 private:
  SplitMix64 mix_;
};

constexpr std::uint64_t kRandomStream = 0x52414E444F4D5345ULL;  // "RANDOMSE"
constexpr std::uint64_t kMutateStream = 0x4D555441544F4E45ULL;  // "MUTATONE"

enum class Setting { Pitch, VcfLevel, Waveform, Envelope, PitchMode, WaveVariation, BigChange, Bpo, Vcf, Resonance };

struct Weighted {
  Setting setting;
  int weight;
};

constexpr std::array<Weighted, 10> kMutationWeights{{
    {Setting::Pitch, 4},
    {Setting::VcfLevel, 3},
    {Setting::Waveform, 1},
    {Setting::Envelope, 1},
    {Setting::PitchMode, 1},
    {Setting::WaveVariation, 1},
    {Setting::BigChange, 1},
    {Setting::Bpo, 1},
    {Setting::Vcf, 1},
    {Setting::Resonance, 1},
}};

constexpr int TotalWeight() {
  int total = 0;
  for (const Weighted& w : kMutationWeights) total += w.weight;
  return total;
}

Setting PickSetting(SettingDraws& draws) {
  int ticket = static_cast<int>(draws.Below(static_cast<std::uint64_t>(TotalWeight())));
  for (const Weighted& w : kMutationWeights) {
    if (ticket < w.weight) return w.setting;
    ticket -= w.weight;
  }
  return kMutationWeights.back().setting;
}

// A step of `size` up or down; down when up would pass `high`, up when down
// would pass `low`. Every range is wider than twice the largest step.
std::int16_t Stepped(SettingDraws& draws, int value, int size, int low, int high) {
  const int step = draws.Below(2) == 0 ? -size : size;
  const int moved = value + step < low || value + step > high ? value - step : value + step;
  return static_cast<std::int16_t>(moved);
}

// Another entry of a list of `count`, every other one as likely.
std::int16_t Another(SettingDraws& draws, int index, int count) {
  const int offset = 1 + static_cast<int>(draws.Below(static_cast<std::uint64_t>(count - 1)));
  return static_cast<std::int16_t>((index + offset) % count);
}

void Mutate(SoundParameters& p, Setting setting, SettingDraws& draws) {
  switch (setting) {
    case Setting::Pitch:
      p.pitch = Stepped(draws, p.pitch, 7 * draws.Between(1, 3), kMinPitch, kMaxPitch);
      break;
    case Setting::VcfLevel:
      p.vcfLevel = Stepped(draws, p.vcfLevel, 5 * draws.Between(1, 5), kMinVcfLevel, kMaxVcfLevel);
      break;
    case Setting::Waveform:
      p.waveform = Another(draws, p.waveform, kWaveformCount);
      break;
    case Setting::Envelope:
      p.envelope = Another(draws, p.envelope, kEnvelopeCount);
      break;
    case Setting::PitchMode:
      p.pitchMode = Another(draws, p.pitchMode, kPitchModeCount);
      break;
    case Setting::WaveVariation:
      p.waveVariation = !p.waveVariation;
      break;
    case Setting::BigChange:
      p.bigChange = !p.bigChange;
      break;
    case Setting::Bpo:
      p.bpo = !p.bpo;
      break;
    case Setting::Vcf:
      p.vcf = !p.vcf;
      break;
    case Setting::Resonance:
      p.resonance = !p.resonance;
      break;
  }
}

}  // namespace

SoundParameters RandomParameters(std::uint64_t seed) {
  SettingDraws draws(seed, kRandomStream);
  SoundParameters p;
  p.waveform = static_cast<std::int16_t>(draws.Between(0, kWaveformCount - 1));
  p.envelope = static_cast<std::int16_t>(draws.Between(0, kEnvelopeCount - 1));
  p.pitchMode = static_cast<std::int16_t>(draws.Between(0, kPitchModeCount - 1));
  p.waveVariation = draws.Below(2) == 1;
  p.bigChange = draws.Below(2) == 1;
  p.bpo = draws.Below(2) == 1;
  p.vcf = draws.Below(2) == 1;
  p.resonance = draws.Below(2) == 1;
  p.pitch = static_cast<std::int16_t>(draws.Between(kMinPitch, kMaxPitch));
  p.vcfLevel = static_cast<std::int16_t>(draws.Between(kMinVcfLevel, kMaxVcfLevel));
  return p;
}

SoundParameters MutateParameters(const SoundParameters& base, std::uint64_t seed) {
  SettingDraws draws(seed, kMutateStream);
  SoundParameters p = base;
  const int changes = draws.Between(1, 3);
  std::array<bool, kMutationWeights.size()> changed{};
  for (int k = 0; k < changes;) {
    const Setting setting = PickSetting(draws);
    bool& done = changed[static_cast<std::size_t>(setting)];
    if (done) continue;  // a different setting each time
    done = true;
    Mutate(p, setting, draws);
    ++k;
  }
  return p;
}

}  // namespace kivora::render
