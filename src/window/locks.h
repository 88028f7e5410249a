// The ten settings one by one, and which of them stay as they are while
// random and mutate draw the others. Locks belong to the running window,
// never to a recipe.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::window {

// In the order of the lock menu: the three lists, the five switches, the
// two sliders.
enum class Setting { Waveform, Envelope, PitchMode, WaveVariation, BigChange, Bpo, Vcf, Resonance, Pitch, VcfLevel };
inline constexpr int kSettingCount = 10;

struct SettingRow {
  Setting setting;
  std::string_view name;     // the control's spoken name, the lock entry's text
  std::string_view control;  // its form name
};
std::span<const SettingRow> SettingRows();

class Locks {
 public:
  void Set(Setting setting, bool locked) { bits_.set(static_cast<std::size_t>(setting), locked); }
  bool Has(Setting setting) const { return bits_.test(static_cast<std::size_t>(setting)); }
  void Clear() noexcept { bits_.reset(); }
  bool Any() const noexcept { return bits_.any(); }
  bool All() const noexcept { return bits_.all(); }
  bool operator==(const Locks&) const = default;

 private:
  std::bitset<kSettingCount> bits_;
};

// `drawn` with every locked setting taken from `kept`.
render::SoundParameters KeepLocked(const render::SoundParameters& drawn, const render::SoundParameters& kept,
                                   const Locks& locks);

// A random draw from `seed` with the locked settings of `current`: what
// kivora-render --random --seed gives with those settings as options.
render::SoundParameters LockedRandom(std::uint64_t seed, const render::SoundParameters& current, const Locks& locks);

// A mutation that changes only unlocked settings and sounds unlike
// `current` (compared at n samples): seeds are drawn until one changes
// something that is not locked. None when every setting is locked.
std::optional<render::SoundParameters> LockedMutate(const render::SoundParameters& current, const Locks& locks,
                                                    const std::function<std::uint64_t()>& seeds, std::int32_t n);

}  // namespace kivora::window
