#include "sound/resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "render/math/math.h"

namespace kivora::sound {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Of the lower rate: the -6 dB point half-way between the pass band's end
// (0.4565, where libsoxr's high quality ends its own) and the stop band's
// start (0.5).
constexpr double kCutoff = 0.47825;
// Kaiser's beta for 100 dB, and the half length a 0.0435 transition needs
// for it, in samples of the lower rate.
constexpr double kBeta = 10.06;
constexpr double kHalfLength = 74.0;
constexpr int kWindowSteps = 4096;
// Rows of the kernel kept for rates whose frames fall on few fractions of
// an input sample (48000 from 11025: 640).
constexpr std::uint64_t kMostRows = 4096;

double BesselI0(double x) noexcept {
  const double quarter = x * x / 4.0;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= quarter / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// The window at 0, 1/kWindowSteps, ... 1 of its half length (and once more
// past the end, so a look-up at 1 needs no test); linear interpolation
// between the steps is good to about 1e-7.
const std::vector<double>& Window() {
  static const std::vector<double> table = [] {
    std::vector<double> values(kWindowSteps + 2);
    const double peak = BesselI0(kBeta);
    for (int i = 0; i <= kWindowSteps; ++i) {
      const double x = static_cast<double>(i) / kWindowSteps;
      values[static_cast<std::size_t>(i)] = BesselI0(kBeta * std::sqrt(1.0 - x * x)) / peak;
    }
    values[kWindowSteps + 1] = values[kWindowSteps];
    return values;
  }();
  return table;
}

// The windowed sinc at distances d = reach - i + fraction (input samples)
// for taps i = 0 .. 2 * reach + 1: cutoff in cycles per input sample, the
// window's half length in input samples.
class Kernel {
 public:
  Kernel(double cutoff, double half)
      : cutoff_(cutoff), half_(half), reach_(static_cast<std::size_t>(half)), step_(2.0 * kPi * cutoff),
        stepSin_(render::math::Sin(step_)), stepCos_(render::math::Cos(step_)) {}

  std::size_t Reach() const noexcept { return reach_; }
  std::size_t Taps() const noexcept { return 2 * reach_ + 2; }

  void Row(double fraction, double* row) const {
    const std::vector<double>& window = Window();
    // sin(step * d), turned one sample on per tap.
    const double d0 = static_cast<double>(reach_) + fraction;
    double sine = render::math::Sin(step_ * d0);
    double cosine = render::math::Cos(step_ * d0);
    for (std::size_t i = 0; i < Taps(); ++i) {
      const double d = static_cast<double>(reach_) - static_cast<double>(i) + fraction;
      const double distance = std::fabs(d) / half_;
      double value = 0.0;
      if (distance < 1.0) {
        const double position = distance * kWindowSteps;
        const auto index = static_cast<std::size_t>(position);
        const double w =
            window[index] + (window[index + 1] - window[index]) * (position - static_cast<double>(index));
        value = (d == 0.0 ? 2.0 * cutoff_ : sine / (kPi * d)) * w;
      }
      row[i] = value;
      const double turned = sine * stepCos_ - cosine * stepSin_;
      cosine = cosine * stepCos_ + sine * stepSin_;
      sine = turned;
    }
  }

 private:
  double cutoff_;
  double half_;
  std::size_t reach_;
  double step_;
  double stepSin_;
  double stepCos_;
};

}  // namespace

std::size_t ResampledFrames(std::size_t frames, std::uint32_t from, std::uint32_t to) noexcept {
  if (from == 0) return 0;
  return static_cast<std::size_t>((static_cast<std::uint64_t>(frames) * to + from / 2) / from);
}

std::vector<float> Resample(std::span<const float> signal, std::uint32_t from, std::uint32_t to) {
  if (from == to || from == 0 || to == 0) return std::vector<float>(signal.begin(), signal.end());
  const double scale = std::min(1.0, static_cast<double>(to) / from);  // the lower rate over `from`
  const Kernel kernel(kCutoff * scale, kHalfLength / scale);
  // Frame j lies at j * from / to input samples: its fraction is one of
  // `phases` steps, so their rows are made once when there are few.
  const std::uint64_t common = std::gcd(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to));
  const std::uint64_t phases = to / common;
  const std::size_t taps = kernel.Taps();
  std::vector<double> rows;
  if (phases <= kMostRows) {
    rows.resize(static_cast<std::size_t>(phases) * taps);
    for (std::uint64_t p = 0; p < phases; ++p) {
      kernel.Row(static_cast<double>(p) / static_cast<double>(phases), rows.data() + p * taps);
    }
  }
  std::vector<double> own(rows.empty() ? taps : 0);
  const std::vector<double> input(signal.begin(), signal.end());
  const auto length = static_cast<std::int64_t>(signal.size());
  const auto reach = static_cast<std::int64_t>(kernel.Reach());

  std::vector<float> out(ResampledFrames(signal.size(), from, to));
  for (std::size_t j = 0; j < out.size(); ++j) {
    const std::uint64_t at = static_cast<std::uint64_t>(j) * from;
    const auto whole = static_cast<std::int64_t>(at / to);
    const std::uint64_t phase = (at % to) / common;
    const double* row = nullptr;
    if (rows.empty()) {
      kernel.Row(static_cast<double>(phase) / static_cast<double>(phases), own.data());
      row = own.data();
    } else {
      row = rows.data() + phase * taps;
    }
    // Tap i weighs input sample whole - reach + i; those outside are silence.
    const std::int64_t first = whole - reach;
    const auto begin = static_cast<std::size_t>(std::max<std::int64_t>(0, -first));
    const auto end = static_cast<std::size_t>(std::clamp<std::int64_t>(length - first, 0, static_cast<std::int64_t>(taps)));
    if (begin >= end) continue;
    const double* x = input.data() + (first + static_cast<std::int64_t>(begin));
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = begin;
    for (; i + 4 <= end; i += 4, x += 4) {
      sums[0] += x[0] * row[i];
      sums[1] += x[1] * row[i + 1];
      sums[2] += x[2] * row[i + 2];
      sums[3] += x[3] * row[i + 3];
    }
    for (; i < end; ++i, ++x) sums[0] += *x * row[i];
    out[j] = static_cast<float>((sums[0] + sums[1]) + (sums[2] + sums[3]));
  }
  return out;
}

}  // namespace kivora::sound
