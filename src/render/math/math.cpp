#include "render/math/math.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>

#include "render/math/kernels.h"
#include "render/math/variant.h"

namespace kivora::render::math {

namespace {

using namespace detail;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

KIVORA_MATH_INLINE bool IsFinite(double x) noexcept { return Abs(x) <= 0x1.fffffffffffffp1023; }

Reduced Reduce(double x) noexcept {
  const Reduced r = ReduceShort(x);
  return ShortReductionHolds(x, r) ? r : ReduceLong(x);
}

// Integral y: 0 for no, 1 for even, 2 for odd.
int Parity(double y) noexcept {
  const double a = Abs(y);
  if (!IsFinite(a)) return 0;
  if (a >= 0x1p53) return 1;
  if ((a + 0x1p52) - 0x1p52 != a) return 0;
  const double half = a * 0.5;
  return (half + 0x1p52) - 0x1p52 == half ? 1 : 2;
}

// The power for a positive normal x and a finite y with |y| < 2^995, y not
// one of the integers IntegerPower takes.
KIVORA_MATH_INLINE double PowGeneral(const LogParts& parts, double y) noexcept {
  const Pair w = PowExponent(parts, y);
  if (!(w.hi < kExp2High)) return kInfinity;
  if (w.hi < kExp2Low) return 0;
  return Exp2(w.hi, w.lo);
}

bool TakesIntegerPower(double x, double y) noexcept {
  return y >= 1 && y <= kIntegerPowerMax && Parity(y) != 0 && IntegerPowerApplies(x);
}

// C's pow beyond the common road: zeros, infinities, NaN, negative and
// subnormal bases, huge exponents.
double PowSpecial(double x, double y) noexcept {
  if (y == 0 || x == 1) return 1;
  if (x != x || y != y) return kNaN;
  const int parity = Parity(y);
  const double ax = Abs(x);
  if (!IsFinite(y)) {
    if (ax == 1) return 1;
    return (ax > 1) == (y > 0) ? kInfinity : 0;
  }
  // -0 and -inf count as negative: their odd powers keep the sign.
  const bool negative = (std::bit_cast<std::uint64_t>(x) >> 63) != 0 && parity == 2;
  if (x == 0 || !IsFinite(x)) {
    const bool large = (x != 0) == (y > 0);  // the magnitude of the result
    const double magnitude = large ? kInfinity : 0;
    return negative ? -magnitude : magnitude;
  }
  if (x < 0 && parity == 0) return kNaN;
  if (TakesIntegerPower(ax, y)) {
    const double power = IntegerPower(ax, static_cast<int>(y));
    return negative ? -power : power;
  }
  const double sign = negative ? -1 : 1;
  double scaled = ax;
  double extra = 0;
  if (scaled < 0x1p-1022) {
    scaled *= 0x1p54;
    extra = -54;
  }
  LogParts parts = LogOfNormal(scaled);
  parts.exponent += extra;
  if (Abs(y) >= 0x1p995) {
    const Pair l = Log2(parts);
    return sign * ((l.hi > 0) == (y > 0) ? kInfinity : 0);
  }
  return sign * PowGeneral(parts, y);
}

bool PowIsCommon(double x, double y) noexcept {
  return IsPositiveNormal(x) && IsFinite(y) && Abs(y) < 0x1p995 && y != 0 && x != 1;
}

// ---- Block loops, inlined into each variant ----------------------------------

constexpr std::size_t kChunk = 256;

// Each loop computes the common road for every lane of a chunk (lanes that
// leave it get a harmless stand-in argument, so every table index stays in
// range), then hands those lanes to the scalar function.
template <bool kCosine>
KIVORA_MATH_INLINE void TrigChunk(const double* __restrict x, double* __restrict out, std::size_t count) noexcept {
  std::uint64_t other = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const double v = x[j];
    const bool inRange = Abs(v) < kShortReductionLimit;
    const double a = inRange ? v : 0.0;
    const Reduced r = ReduceShort(a);
    const double s = SinOfReduced(r.quadrant + (kCosine ? 1 : 0), r.hi, r.lo);
    out[j] = !kCosine && Abs(a) < kSinIsX ? a : s;
    other |= static_cast<std::uint64_t>(!ShortReductionHolds(v, r));
  }
  if (other == 0) return;
  for (std::size_t j = 0; j < count; ++j) {
    const Reduced r = ReduceShort(Abs(x[j]) < kShortReductionLimit ? x[j] : 0.0);
    if (!ShortReductionHolds(x[j], r)) out[j] = kCosine ? Cos(x[j]) : Sin(x[j]);
  }
}

KIVORA_MATH_INLINE void LogChunk(const double* __restrict x, double* __restrict out, std::size_t count) noexcept {
  std::uint64_t other = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const bool common = IsPositiveNormal(x[j]);
    out[j] = LogFromParts(LogOfNormal(common ? x[j] : 1.0));
    other |= static_cast<std::uint64_t>(!common);
  }
  if (other == 0) return;
  for (std::size_t j = 0; j < count; ++j) {
    if (!IsPositiveNormal(x[j])) out[j] = Log(x[j]);
  }
}

// The general road lane by lane: a lane with a special argument, an
// exponent IntegerPower takes, or a result beyond Exp2's range goes to Pow.
KIVORA_MATH_INLINE void PowChunk(const double* __restrict x, const double* __restrict y, double* __restrict out,
                                 std::size_t count) noexcept {
  std::uint64_t other = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const bool common = PowIsCommon(x[j], y[j]) && y[j] != 2;
    const double a = common ? x[j] : 2.0;
    const double b = common ? y[j] : 0.5;
    const Pair w = PowExponent(LogOfNormal(a), b);
    const bool inRange = w.hi >= kExp2Low && w.hi < kExp2High;
    out[j] = Exp2(inRange ? w.hi : 0.0, inRange ? w.lo : 0.0);
    other |= static_cast<std::uint64_t>(!(common && inRange));
  }
  // Integral exponents in IntegerPower's range are rare in a block of
  // varying ones: checked in a second pass.
  for (std::size_t j = 0; j < count; ++j) {
    if (y[j] >= 1 && y[j] <= kIntegerPowerMax) other |= static_cast<std::uint64_t>(Parity(y[j]) != 0);
  }
  if (other == 0) return;
  for (std::size_t j = 0; j < count; ++j) {
    const bool common = PowIsCommon(x[j], y[j]) && y[j] != 2 && !TakesIntegerPower(x[j], y[j]);
    const Pair w = PowExponent(LogOfNormal(common ? x[j] : 2.0), common ? y[j] : 0.5);
    if (!(common && w.hi >= kExp2Low && w.hi < kExp2High)) out[j] = Pow(x[j], y[j]);
  }
}

KIVORA_MATH_INLINE void PowConstantChunk(const double* __restrict x, double y, double* __restrict out,
                                         std::size_t count) noexcept {
  std::uint64_t other = 0;
  if (y == 2) {
    for (std::size_t j = 0; j < count; ++j) out[j] = x[j] * x[j];
    return;
  }
  if (y >= 1 && y <= kIntegerPowerMax && Parity(y) != 0) {
    // As PowSpecial: the power of |x|, its sign from the parity.
    const int n = static_cast<int>(y);
    const bool odd = (n & 1) != 0;
    for (std::size_t j = 0; j < count; ++j) {
      const bool common = IntegerPowerApplies(x[j]);
      const double power = IntegerPower(common ? Abs(x[j]) : 1.0, n);
      out[j] = odd && x[j] < 0 ? -power : power;
      other |= static_cast<std::uint64_t>(!common);
    }
    if (other == 0) return;
    for (std::size_t j = 0; j < count; ++j) {
      if (!IntegerPowerApplies(x[j])) out[j] = Pow(x[j], y);
    }
    return;
  }
  const bool yCommon = IsFinite(y) && Abs(y) < 0x1p995 && y != 0;
  for (std::size_t j = 0; j < count; ++j) {
    const bool common = yCommon && IsPositiveNormal(x[j]) && x[j] != 1;
    const Pair w = PowExponent(LogOfNormal(common ? x[j] : 2.0), common ? y : 0.5);
    const bool inRange = w.hi >= kExp2Low && w.hi < kExp2High;
    out[j] = Exp2(inRange ? w.hi : 0.0, inRange ? w.lo : 0.0);
    other |= static_cast<std::uint64_t>(!(common && inRange));
  }
  if (other == 0) return;
  for (std::size_t j = 0; j < count; ++j) {
    const bool common = yCommon && IsPositiveNormal(x[j]) && x[j] != 1;
    const Pair w = PowExponent(LogOfNormal(common ? x[j] : 2.0), common ? y : 0.5);
    if (!(common && w.hi >= kExp2Low && w.hi < kExp2High)) out[j] = Pow(x[j], y);
  }
}

enum class Block { Sin, Cos, Log, Pow, PowConstant };

// In chunks through a buffer, so that out may be x: the scalar fallback
// reads the arguments after the common road has written its results.
template <Block kBlock>
KIVORA_MATH_INLINE void Blocks(const double* x, const double* y, double yConstant, double* out,
                               std::size_t count) noexcept {
  std::array<double, kChunk> buffer;
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    if constexpr (kBlock == Block::Sin) TrigChunk<false>(x + done, buffer.data(), n);
    if constexpr (kBlock == Block::Cos) TrigChunk<true>(x + done, buffer.data(), n);
    if constexpr (kBlock == Block::Log) LogChunk(x + done, buffer.data(), n);
    if constexpr (kBlock == Block::Pow) PowChunk(x + done, y + done, buffer.data(), n);
    if constexpr (kBlock == Block::PowConstant) PowConstantChunk(x + done, yConstant, buffer.data(), n);
    std::copy_n(buffer.data(), n, out + done);
  }
}

struct Kernels {
  void (*sin)(const double*, double*, std::size_t) noexcept;
  void (*cos)(const double*, double*, std::size_t) noexcept;
  void (*log)(const double*, double*, std::size_t) noexcept;
  void (*pow)(const double*, const double*, double*, std::size_t) noexcept;
  void (*powConstant)(const double*, double, double*, std::size_t) noexcept;
};

#define KIVORA_MATH_VARIANT(NAME, TARGET)                                                               \
  TARGET void NAME##Sin(const double* x, double* out, std::size_t count) noexcept {                    \
    Blocks<Block::Sin>(x, nullptr, 0, out, count);                                                      \
  }                                                                                                     \
  TARGET void NAME##Cos(const double* x, double* out, std::size_t count) noexcept {                    \
    Blocks<Block::Cos>(x, nullptr, 0, out, count);                                                      \
  }                                                                                                     \
  TARGET void NAME##Log(const double* x, double* out, std::size_t count) noexcept {                    \
    Blocks<Block::Log>(x, nullptr, 0, out, count);                                                      \
  }                                                                                                     \
  TARGET void NAME##Pow(const double* x, const double* y, double* out, std::size_t count) noexcept {   \
    Blocks<Block::Pow>(x, y, 0, out, count);                                                            \
  }                                                                                                     \
  TARGET void NAME##PowConstant(const double* x, double y, double* out, std::size_t count) noexcept {  \
    Blocks<Block::PowConstant>(x, nullptr, y, out, count);                                              \
  }                                                                                                     \
  constexpr Kernels k##NAME{NAME##Sin, NAME##Cos, NAME##Log, NAME##Pow, NAME##PowConstant};

KIVORA_MATH_VARIANT(Baseline, )
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_MATH_HAVE_AVX2 1
// No "fma" in the target: every product and sum stays separately rounded.
KIVORA_MATH_VARIANT(Avx2, __attribute__((target("avx2"))))
#endif

Variant BestVariant() noexcept {
#ifdef KIVORA_MATH_HAVE_AVX2
  if (__builtin_cpu_supports("avx2")) return Variant::Avx2;
#endif
  return Variant::Baseline;
}

std::atomic<Variant>& Active() noexcept {
  static std::atomic<Variant> active{BestVariant()};
  return active;
}

const Kernels& Current() noexcept {
#ifdef KIVORA_MATH_HAVE_AVX2
  if (Active().load(std::memory_order_relaxed) == Variant::Avx2) return kAvx2;
#endif
  return kBaseline;
}

}  // namespace

double Sin(double x) noexcept {
  if (Abs(x) < kSinIsX) return x;
  if (!IsFinite(x)) return x - x;
  const Reduced r = Reduce(x);
  return SinOfReduced(r.quadrant, r.hi, r.lo);
}

double Cos(double x) noexcept {
  if (!IsFinite(x)) return x - x;
  const Reduced r = Reduce(x);
  return SinOfReduced(r.quadrant + 1, r.hi, r.lo);
}

double Log(double x) noexcept {
  if (IsPositiveNormal(x)) return LogFromParts(LogOfNormal(x));
  if (x == 0) return -kInfinity;
  if (!(x > 0)) return kNaN;
  if (!IsFinite(x)) return x;
  LogParts parts = LogOfNormal(x * 0x1p54);  // subnormal
  parts.exponent -= 54;
  return LogFromParts(parts);
}

double Pow(double x, double y) noexcept {
  if (y == 2) return x * x;
  if (!PowIsCommon(x, y) || TakesIntegerPower(x, y)) return PowSpecial(x, y);
  return PowGeneral(LogOfNormal(x), y);
}

void Sin(const double* x, double* out, std::size_t count) noexcept { Current().sin(x, out, count); }
void Cos(const double* x, double* out, std::size_t count) noexcept { Current().cos(x, out, count); }
void Log(const double* x, double* out, std::size_t count) noexcept { Current().log(x, out, count); }
void Pow(const double* x, const double* y, double* out, std::size_t count) noexcept {
  Current().pow(x, y, out, count);
}
void Pow(const double* x, double y, double* out, std::size_t count) noexcept {
  Current().powConstant(x, y, out, count);
}

namespace detail {

bool VariantSupported(Variant variant) noexcept {
  if (variant == Variant::Baseline) return true;
#ifdef KIVORA_MATH_HAVE_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

Variant ActiveVariant() noexcept { return Active().load(std::memory_order_relaxed); }

void ForceVariant(Variant variant) noexcept {
  if (VariantSupported(variant)) Active().store(variant, std::memory_order_relaxed);
}

void ResetVariant() noexcept { Active().store(BestVariant(), std::memory_order_relaxed); }

}  // namespace detail

}  // namespace kivora::render::math
