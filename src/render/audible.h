// Draws that must be heard: a random sound that is not silent, and
// mutations that sound unlike their base and unlike each other. A draw that
// fails is drawn again from the same seed's own sequence of attempts, so one
// seed still means one sound on every machine; the first attempt is the
// plain draw (variation.h), so seeds whose draw was heard keep their sound.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <set>
#include <span>

#include "render/sound_parameters.h"

namespace kivora::render {

// How many attempts a seed gets; past them the plain draw is kept.
inline constexpr std::uint32_t kMaxRedraws = 64;

// The seed of a seed's attempt: the seed itself for attempt 0.
std::uint64_t RedrawSeed(std::uint64_t seed, std::uint32_t attempt) noexcept;

// Every sample at one level: nothing to hear.
bool IsSilent(std::span<const std::uint8_t> samples) noexcept;

// A render's bytes in 128 bits, the noise drawn from one fixed seed, so two
// settings that sound alike but for their noise look alike.
struct SoundPrint {
  std::uint64_t high = 0, low = 0;
  friend auto operator<=>(const SoundPrint&, const SoundPrint&) = default;
};
SoundPrint PrintOf(const SoundParameters& params, std::int32_t n);

// RandomParameters(RedrawSeed(seed, a)), finished by `finish` (a template
// and the options given), for the first attempt a whose render of N = n is
// not silent.
SoundParameters AudibleRandomParameters(std::uint64_t seed, std::int32_t n,
                                        const std::function<SoundParameters(SoundParameters)>& finish);

// Mutations of one base for a batch or a window: each sounds unlike the
// base and unlike every mutation this object gave before.
class DistinctMutations {
 public:
  DistinctMutations(const SoundParameters& base, std::int32_t n);
  SoundParameters Next(std::uint64_t seed);

 private:
  SoundParameters base_;
  std::int32_t n_;
  std::set<SoundPrint> heard_;
};

}  // namespace kivora::render
