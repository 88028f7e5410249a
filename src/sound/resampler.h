// A band-limited resampler for the browser module, which has no libsoxr: a
// Kaiser-windowed sinc, flat to 0.456 of the lower rate and down by about
// 100 dB from its half on, so nothing above the lower rate's Nyquist
// frequency folds back or images. kivora-render and libkivora-export keep
// libsoxr's conversion; this one comes close to it, not to its bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kivora::sound {

// The frames `frames` at `from` become at `to`, rounded to nearest, as
// kivora-render's conversion counts them.
std::size_t ResampledFrames(std::size_t frames, std::uint32_t from, std::uint32_t to) noexcept;

// One channel at `from` samples per second as it is at `to`, with silence
// before and after it; frame k of the result is the signal at k / to
// seconds. Rates are 1 or more.
std::vector<float> Resample(std::span<const float> signal, std::uint32_t from, std::uint32_t to);

}  // namespace kivora::sound
