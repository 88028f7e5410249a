/*
 * Edits a vector of samples in place: two functions remove an offset, two change the length, and
 * both pairs end in a shared helper. Offset removal sums in double and hands the total to
 * SubtractUnderWindow, which spreads the correction over the whole signal; the length edits finish
 * through FadeOut. Cutting or fading can bring a small mean back, so RemoveMean belongs after
 * them.
 */
#include "mastering/edits.h"

#include <algorithm>
#include <cmath>

#include "render/math/math.h"

namespace kivora::mastering {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
  double b0, b1, b2, a1, a2;
};

// Butterworth high-pass by the bilinear transform with the corner
// prewarped: H(s) = s^2 / (s^2 + sqrt(2) s + 1) at s = (1 - z^-1) / (K (1 + z^-1)).
Biquad ButterworthHighPass(double corner, int rate) {
  // The corner must stay below rate / 2, where the cosine reaches zero. For 20 Hz at 48000 Hz, w
  // and k are both about 0.00131.
  const double w = kPi * corner / rate;
  const double k = render::math::Sin(w) / render::math::Cos(w);
  const double root2 = 1.4142135623730951;
  const double norm = 1.0 / (1.0 + root2 * k + k * k);
  // The three b values sum to zero, which is what blocks a constant input. The a values are meant
  // to be subtracted, as RemoveDc does.
  return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - root2 * k + k * k) * norm};
}

}  // namespace

namespace {

// Removes sum / count from the signal under a Hann window w(n) = sin^2(pi (n
// + 1) / (L + 1)), zero just outside both ends, in double precision.
template <class Values>
void SubtractUnderWindow(std::vector<float>& out, const Values& values, double sum) {
  // Needs at least one value, or the division by windowSum fails; both callers return early on an
  // empty signal. Three values of 1 give the window 0.5, 1, 0.5 and a scale of 1.5, so the result
  // is 0.25, -0.5, 0.25, with sum zero.
  const std::size_t count = out.size();
  std::vector<double> window(count);
  double windowSum = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double s = render::math::Sin(kPi * static_cast<double>(n + 1) / static_cast<double>(count + 1));
    window[n] = s * s;
    windowSum += window[n];
  }
  const double scale = sum / windowSum;
  for (std::size_t n = 0; n < count; ++n) out[n] = static_cast<float>(values[n] - scale * window[n]);
}

}  // namespace

void RemoveDc(std::vector<float>& signal, int rate) {
  if (signal.empty()) return;
  const Biquad f = ButterworthHighPass(kDcCornerHz, rate);
  std::vector<double> y(signal.size());
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double sum = 0.0;
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double x = signal[n];
    const double out = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = out;
    y[n] = out;
    sum += out;
  }
  SubtractUnderWindow(signal, y, sum);
}

void RemoveMean(std::vector<float>& signal) {
  if (signal.empty()) return;
  double sum = 0.0;
  for (const float x : signal) sum += x;
  const std::vector<double> values(signal.begin(), signal.end());
  SubtractUnderWindow(signal, values, sum);
}

std::size_t FramesOf(double milliseconds, int rate) noexcept {
  // Ties go to the even number in the default rounding mode: 5 ms at 44100 Hz is 220.5, which
  // gives 220. The duration must not be negative.
  return static_cast<std::size_t>(std::nearbyint(milliseconds * rate / 1000.0));
}

void FadeOut(std::vector<float>& signal, std::size_t frames) {
  frames = std::min(frames, signal.size());
  const std::size_t start = signal.size() - frames;
  for (std::size_t k = 0; k < frames; ++k) {
    // Counting from k + 1 puts the zero on the last value: four frames get gains of about 0.85,
    // 0.5, 0.15 and 0.
    const double gain = 0.5 * (1.0 + render::math::Cos(kPi * static_cast<double>(k + 1) / static_cast<double>(frames)));
    signal[start + k] = static_cast<float>(signal[start + k] * gain);
  }
}

void CutToLength(std::vector<float>& signal, std::size_t frames, std::size_t fadeFrames) {
  // A signal already `frames` long also leaves here, unchanged and without a fade.
  if (frames >= signal.size()) {
    signal.resize(frames, 0.0f);
    return;
  }
  signal.resize(frames);
  FadeOut(signal, fadeFrames);
}

void TrimTail(std::vector<float>& signal, double threshold, std::size_t fadeFrames) {
  // The size itself stands for "no value reached the threshold", since no index can equal it.
  std::size_t last = signal.size();
  for (std::size_t n = signal.size(); n-- > 0;) {
    if (std::fabs(static_cast<double>(signal[n])) >= threshold) {
      last = n;
      break;
    }
  }
  // With the last loud value at 599 and 100 fade frames, 700 values stay and the fade covers 600
  // to 699, leaving the loud one untouched.
  const std::size_t keep = last == signal.size() ? fadeFrames : last + 1 + fadeFrames;
  // Nothing to cut: the length stays, and the fade may then begin before the last loud value.
  if (keep >= signal.size()) {
    FadeOut(signal, fadeFrames);
    return;
  }
  signal.resize(keep);
  FadeOut(signal, fadeFrames);
}

}  // namespace kivora::mastering
