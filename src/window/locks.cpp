/*
 * Lets random draws and mutations run without regard to locks, then puts the locked settings back
 * from the current sound. KeepLocked does that overlay, and LockedRandom and LockedMutate both
 * pass their draws through it. Mutation also retries until something unlocked has moved. No state
 * is kept between calls: seeds, locks and current settings come from the caller.
 */
#include "window/locks.h"

#include <array>

#include "render/catalog.h"
#include "render/audible.h"
#include "render/variation.h"

namespace kivora::window {

namespace {

// A row left out would still compile: the array would end in an empty row whose setting reads as
// Waveform, the enumerator with value zero. Switch captions are taken by index, so the five switch
// rows must follow the order of kSwitchCaptions.
constexpr std::array<SettingRow, kSettingCount> kRows{{
    {Setting::Waveform, "波形", "Combo1"},
    {Setting::Envelope, "音量の変化", "Combo2"},
    {Setting::PitchMode, "ピッチ変化", "Combo3"},
    {Setting::WaveVariation, render::kSwitchCaptions[0], "Check1"},
    {Setting::BigChange, render::kSwitchCaptions[1], "Check2"},
    {Setting::Bpo, render::kSwitchCaptions[2], "Check3"},
    {Setting::Vcf, render::kSwitchCaptions[3], "Check4"},
    {Setting::Resonance, render::kSwitchCaptions[4], "Check5"},
    {Setting::Pitch, "ピッチ", "HScroll1"},
    {Setting::VcfLevel, "VCFレベル", "HScroll2"},
}};

// A draw with every setting locked changes nothing; with a few unlocked, a
// handful of seeds finds one that moves them. The bound only stops a loop.
constexpr int kMutateTries = 256;

}  // namespace

std::span<const SettingRow> SettingRows() { return kRows; }

render::SoundParameters KeepLocked(const render::SoundParameters& drawn, const render::SoundParameters& kept,
                                   const Locks& locks) {
  render::SoundParameters p = drawn;
  if (locks.Has(Setting::Waveform)) p.waveform = kept.waveform;
  if (locks.Has(Setting::Envelope)) p.envelope = kept.envelope;
  if (locks.Has(Setting::PitchMode)) p.pitchMode = kept.pitchMode;
  if (locks.Has(Setting::WaveVariation)) p.waveVariation = kept.waveVariation;
  if (locks.Has(Setting::BigChange)) p.bigChange = kept.bigChange;
  if (locks.Has(Setting::Bpo)) p.bpo = kept.bpo;
  if (locks.Has(Setting::Vcf)) p.vcf = kept.vcf;
  if (locks.Has(Setting::Resonance)) p.resonance = kept.resonance;
  if (locks.Has(Setting::Pitch)) p.pitch = kept.pitch;
  if (locks.Has(Setting::VcfLevel)) p.vcfLevel = kept.vcfLevel;
  return p;
}

render::SoundParameters LockedRandom(std::uint64_t seed, const render::SoundParameters& current, const Locks& locks) {
  return KeepLocked(render::RandomParameters(seed), current, locks);
}

std::optional<render::SoundParameters> LockedMutate(const render::SoundParameters& current, const Locks& locks,
                                                    const std::function<std::uint64_t()>& seeds, std::int32_t n) {
  if (locks.All()) return std::nullopt;
  render::DistinctMutations mutations(current, n);
  for (int attempt = 0; attempt < kMutateTries; ++attempt) {
    // Locks go back on before the comparison, since a mutation that moved only locked settings
    // collapses to `current`. With all but Pitch locked, a draw that changed just the waveform
    // compares equal and the next seed is tried.
    const render::SoundParameters stepped = KeepLocked(mutations.Next(seeds()), current, locks);
    if (!(stepped == current)) return stepped;
  }
  return std::nullopt;
}

}  // namespace kivora::window
