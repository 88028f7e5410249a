// Edits of a converted mono signal (values in [-1, 1], full scale 1) that
// make a sound fit a game: a DC blocker, a cut to a length, a trimmed tail,
// each ending on a fade so no edit clicks. Every value comes from IEEE
// double arithmetic and the render's own Sin and Cos, so the same signal
// gives the same bits on every machine.
#pragma once

#include <cstddef>
#include <vector>

namespace kivora::mastering {

// The DC blocker's corner: low enough to leave every pitch the render makes
// (70 Hz and up) alone, high enough to settle within a few tens of ms.
inline constexpr double kDcCornerHz = 20.0;

// Takes out the signal's DC: a second-order Butterworth high-pass at
// kDcCornerHz (bilinear transform, run from rest), then what mean remains
// (the filter's settling in a short sound) removed under a Hann window, so
// the result's mean is zero and its first and last values are untouched by
// that last step.
void RemoveDc(std::vector<float>& signal, int rate);

// Takes what mean is left out under a Hann window, so the mean is zero while
// the first and last values barely move (an edit after RemoveDc that cut
// the signal leaves a little).
void RemoveMean(std::vector<float>& signal);

// Number of frames `milliseconds` lasts at `rate`, rounded to the nearest.
std::size_t FramesOf(double milliseconds, int rate) noexcept;

// Fades the last `frames` values out along a raised cosine that reaches
// exactly zero on the last value.
void FadeOut(std::vector<float>& signal, std::size_t frames);

// Makes the signal `frames` long: cut with a fade-out of `fadeFrames` when
// it is longer, padded with silence when it is shorter.
void CutToLength(std::vector<float>& signal, std::size_t frames, std::size_t fadeFrames);

// Cuts the tail whose magnitude stays below `threshold` (linear), keeping
// `fadeFrames` after the last value at or above it as a fade-out. A signal
// that never reaches the threshold keeps `fadeFrames` of silence.
void TrimTail(std::vector<float>& signal, double threshold, std::size_t fadeFrames);

}  // namespace kivora::mastering
