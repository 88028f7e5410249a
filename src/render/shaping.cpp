/*
 * Shapes a single sample through ShapeAt, building the render's terms afresh on every call.
 */
#include "render/detail/stages.h"
#include "render/reference.h"

namespace kivora::render {

double ShapeSample(const SoundParameters& params, double v, std::int32_t i, std::int32_t n, double f) {
  return detail::ShapeAt(detail::RenderTerms(params, n), v, i, f);
}

}  // namespace kivora::render
