#include <cmath>

#include "render/render.h"
#include "render/stages.h"

namespace kivora::render {

namespace detail {

const ConstantTerms& Constants() noexcept {
  static const ConstantTerms constants = [] {
    const double ln2 = std::log(2.0);
    ConstantTerms c{};
    c.sin4Over2 = std::sin(std::pow(2.0, 2.0)) / 2;
    c.sin8Over2 = std::sin(std::pow(2.0, 3.0)) / 2;
    c.sin8Over3 = std::sin(std::pow(2.0, 3.0)) / 3;
    c.sin16Over4 = std::sin(std::pow(2.0, 4.0)) / 4;
    c.sin32Over5 = std::sin(std::pow(2.0, 5.0)) / 5;
    c.sin128Over7 = std::sin(std::pow(2.0, 7.0)) / 7;
    c.sin512Over9 = std::sin(std::pow(2.0, 9.0)) / 9;
    c.sinLn2SquaredOver2 = std::sin(std::pow(1 + ln2, 2.0)) / 2;
    c.sinLn40SquaredOver2 = std::sin(std::pow(40 + ln2, 2.0)) / 2;
    return c;
  }();
  return constants;
}

}  // namespace detail

double WaveformValue(const SoundParameters& params, std::int32_t i, std::int32_t n, double r, double f) {
  return detail::WaveformAt(detail::RenderTerms(params, n), i, r, f);
}

}  // namespace kivora::render
