// Fuzz target for the fast render: every input becomes SoundParameters, an
// upper bound N, a noise seed and a forced sine variant; RenderSamples must
// give exactly the bytes of the reference stages (RenderReference) from the
// same noise state, or fail in the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "render/detail/fast_sine.h"
#include "render/noise.h"
#include "render/reference.h"
#include "render/render.h"

namespace {

using kivora::render::RenderError;
using kivora::render::SampleBuffer;
using kivora::render::SoundParameters;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Missing bytes read as 0, so every input means something.
  std::uint64_t Take(int bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= std::uint64_t{next_ < size_ ? data_[next_++] : 0u} << (8 * k);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

// Mostly short sounds, so that the fuzzer runs fast, but now and then one
// past the longest table (262143); N = 0 must fail alike.
std::int32_t UpperBound(Input& in) {
  const auto scale = in.Take(1) % 8;
  const auto raw = static_cast<std::int32_t>(in.Take(3));
  if (scale < 5) return raw % 2049;
  if (scale < 7) return 1 + raw % 65536;
  return 1 + raw % 300000;
}

struct Outcome {
  SampleBuffer bytes;
  int error = 0;  // 0 none, 1 RenderError, 2 invalid_argument
};

template <class Render>
Outcome Run(Render render) {
  Outcome o;
  try {
    o.bytes = render();
  } catch (const RenderError&) {
    o.error = 1;
  } catch (const std::invalid_argument&) {
    o.error = 2;
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  SoundParameters p;
  p.waveform = static_cast<std::int16_t>(in.Take(1) % kivora::render::kWaveformCount);
  p.envelope = static_cast<std::int16_t>(in.Take(1) % kivora::render::kEnvelopeCount);
  p.pitchMode = static_cast<std::int16_t>(in.Take(1) % kivora::render::kPitchModeCount);
  const auto switches = in.Take(1);
  p.waveVariation = switches & 1;
  p.bigChange = switches & 2;
  p.bpo = switches & 4;
  p.vcf = switches & 8;
  p.resonance = switches & 16;
  p.pitch = static_cast<std::int16_t>(70 + in.Take(1) % 141);
  p.vcfLevel = static_cast<std::int16_t>(1 + in.Take(2) % 500);
  const std::int32_t n = UpperBound(in);
  const std::uint64_t seed = in.Take(8);
  using kivora::render::detail::SineVariant;
  // A variant the CPU lacks is not forced: the best one runs instead.
  constexpr SineVariant kVariants[] = {SineVariant::Baseline, SineVariant::Avx2, SineVariant::Avx512};
  const kivora::render::detail::ScopedSineVariant forced(kVariants[in.Take(1) % 3]);

  kivora::render::NoiseGenerator fastNoise(seed);
  kivora::render::NoiseGenerator referenceNoise(seed);
  const Outcome fast = Run([&] { return kivora::render::RenderSamples(p, n, fastNoise); });
  const Outcome reference = Run([&] { return kivora::render::RenderReference(p, n, referenceNoise); });
  if (fast.error != reference.error || fast.bytes != reference.bytes) std::abort();
  return 0;
}
