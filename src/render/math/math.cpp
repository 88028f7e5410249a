/*
 * Computes sine, cosine, logarithm and power for single doubles and for arrays, with results that
 * do not depend on which compiled copy runs. A scalar call sorts out special arguments first, then
 * reduces or splits the rest and hands them to the kernels. An array call picks a table of
 * function pointers from one process-wide atomic, copies up to 256 values at a time into local
 * buffers and computes them four abreast. Lanes that fail the vector loop's tests are then
 * overwritten by the scalar function. The tests in the vector loops and in the scalar code
 * therefore have to change together.
 */
#include "render/math/math.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>

#include "render/math/kernels.h"
#include "render/math/variant.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace kivora::render::math {

namespace {

using namespace detail;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bound is the largest finite double. NaN fails the comparison, so it counts as not finite.
KIVORA_MATH_INLINE bool IsFinite(double x) noexcept { return Abs(x) <= 0x1.fffffffffffffp1023; }

// Tries the cheap reduction first and keeps it only if its own check accepts the result. Sin and
// Cos turn infinities and NaN away before calling this.
Reduced<double> Reduce(double x) noexcept {
  const Reduced<double> r = ReduceShort(x);
  return ShortReductionHolds(x, r) ? r : ReduceLong(x);
}

// Integral y: 0 for no, 1 for even, 2 for odd.
int Parity(double y) noexcept {
  const double a = Abs(y);
  if (!IsFinite(a)) return 0;
  // From 2^53 up, neighbouring doubles are at least 2 apart, so each is an even integer.
  if (a >= 0x1p53) return 1;
  if ((a + 0x1p52) - 0x1p52 != a) return 0;
  // An integer is even when its half is integral too. For 3 the half 1.5 comes back from the 2^52
  // rounding as 2, so the answer is 2 (odd); for 4 the half 2 comes back unchanged, so it is 1.
  const double half = a * 0.5;
  return (half + 0x1p52) - 0x1p52 == half ? 1 : 2;
}

// The power for a positive normal x and a finite y with |y| < 2^995, y not
// one of the integers IntegerPower takes.
KIVORA_MATH_INLINE double PowGeneral(const LogParts<double>& parts, double y) noexcept {
  const Pair w = PowExponent(parts, y);
  // Exp2 sees only exponents inside its range: those at or past the upper end overflow to
  // infinity, those below the lower end become 0.
  if (!(w.hi < kExp2High)) return kInfinity;
  if (w.hi < kExp2Low) return 0;
  return Exp2(w.hi, w.lo);
}

// Decides between repeated multiplication and the logarithm. The two roads may round differently,
// so the block loops must make the same choice. The upper bound on y is also what makes the later
// cast to int valid.
bool TakesIntegerPower(double x, double y) noexcept {
  return y >= 1 && y <= kIntegerPowerMax && Parity(y) != 0 && IntegerPowerApplies(x);
}

// C's pow beyond the common road: zeros, infinities, NaN, negative and
// subnormal bases, huge exponents.
double PowSpecial(double x, double y) noexcept {
  // Must precede the NaN test: as in C, Pow(NaN, 0) and Pow(1, NaN) are both 1.
  if (y == 0 || x == 1) return 1;
  if (x != x || y != y) return kNaN;
  const int parity = Parity(y);
  const double ax = Abs(x);
  if (!IsFinite(y)) {
    // Only x = -1 gets here with magnitude 1, since x = 1 has already returned.
    if (ax == 1) return 1;
    // Infinity when the base grows with a positive exponent or shrinks with a negative one: 0.5 to
    // -inf compares false == false and gives infinity, 0.5 to +inf gives 0.
    return (ax > 1) == (y > 0) ? kInfinity : 0;
  }
  // -0 and -inf count as negative: their odd powers keep the sign.
  const bool negative = (std::bit_cast<std::uint64_t>(x) >> 63) != 0 && parity == 2;
  if (x == 0 || !IsFinite(x)) {
    // For x = 0 and y = -3 both sides are false, so the result is large; with x = -0 the odd
    // exponent then makes it -infinity.
    const bool large = (x != 0) == (y > 0);  // the magnitude of the result
    const double magnitude = large ? kInfinity : 0;
    return negative ? -magnitude : magnitude;
  }
  if (x < 0 && parity == 0) return kNaN;
  // The magnitude alone is tested and raised; the sign worked out above is put back afterwards.
  if (TakesIntegerPower(ax, y)) {
    const double power = IntegerPower(ax, static_cast<int>(y));
    return negative ? -power : power;
  }
  const double sign = negative ? -1 : 1;
  double scaled = ax;
  double extra = 0;
  // LogOfNormal needs a normal argument. The smallest subnormal, 2^-1074, becomes 2^-1020, and the
  // -54 added to the exponent part undoes the scaling in the logarithm.
  if (scaled < 0x1p-1022) {
    scaled *= 0x1p54;
    extra = -54;
  }
  LogParts<double> parts = LogOfNormal(scaled);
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

// A chunk is a multiple of four lanes; the last one of a block is padded.
constexpr std::size_t kChunk = 256;

// Copying bytes puts no alignment requirement on p and breaks no aliasing rule.
KIVORA_MATH_INLINE Double4 Load4(const double* p) noexcept {
  Double4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
KIVORA_MATH_INLINE void Store4(double* p, Double4 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

// Each loop computes the common road four lanes at a time (a lane that
// leaves it gets a harmless stand-in argument, so that every table index
// stays in range), then hands the lanes that left it to the scalar function.
template <bool kCosine>
KIVORA_MATH_INLINE void TrigChunk(const double* __restrict x, double* __restrict out, std::size_t count) noexcept {
  bool other = false;
  for (std::size_t j = 0; j < count; j += 4) {
    const Double4 v = Load4(x + j);
    // NaN fails the comparison as well, so it too is replaced by 0 here.
    const Double4 a = Select(Abs(v) < kShortReductionLimit, v, Double4{});
    const Reduced<Double4> r = ReduceShort(a);
    // cos(x) is sin(x + pi/2), hence one quadrant further, exactly as the scalar Cos does it.
    Double4 s = SinOfReduced(r.quadrant + (kCosine ? 1 : 0), r.hi, r.lo);
    // Matches the early return in Sin, which also preserves the sign of -0.
    if constexpr (!kCosine) s = Select(Abs(a) < kSinIsX, a, s);
    Store4(out + j, s);
    other |= Any(~ShortReductionHolds(v, r));
  }
  if (!other) return;
  for (std::size_t j = 0; j < count; ++j) {
    const double v = x[j];
    if (!ShortReductionHolds(v, ReduceShort(Abs(v) < kShortReductionLimit ? v : 0.0))) {
      out[j] = kCosine ? Cos(v) : Sin(v);
    }
  }
}

KIVORA_MATH_INLINE void LogChunk(const double* __restrict x, double* __restrict out, std::size_t count) noexcept {
  bool other = false;
  for (std::size_t j = 0; j < count; j += 4) {
    const Double4 v = Load4(x + j);
    const Mask4 common = IsPositiveNormal(v);
    Store4(out + j, LogFromParts(LogOfNormal(Select(common, v, Double4{} + 1))));
    other |= Any(~common);
  }
  if (!other) return;
  for (std::size_t j = 0; j < count; ++j) {
    if (!IsPositiveNormal(x[j])) out[j] = Log(x[j]);
  }
}

// The general road for positive normal x, y != 0 finite below 2^995, x != 1:
// true where a lane keeps it (its power lies in Exp2's range).
KIVORA_MATH_INLINE Mask4 PowLanes(Double4 x, Double4 y, Mask4 common, double* out) noexcept {
  // Lanes outside the mask compute 2 to the power 0.5 instead.
  const PairOf<Double4> w = PowExponent(LogOfNormal(Select(common, x, Double4{} + 2)), Select(common, y, Double4{} + 0.5));
  const Mask4 inRange = (w.hi >= kExp2Low) & (w.hi < kExp2High);
  // A second selection is needed because a common x and y can still overflow or underflow. Such
  // lanes evaluate Exp2 at 0, and the returned mask tells the caller to replace what was stored.
  Store4(out, Exp2(Select(inRange, w.hi, Double4{}), Select(inRange, w.lo, Double4{})));
  return common & inRange;
}

// Scalar counterpart of the vector tests: true means the value already stored for the lane stands.
// The exponent is computed again because the range mask was not kept.
bool PowLaneIsGeneral(double x, double y) noexcept {
  if (!PowIsCommon(x, y) || y == 2 || TakesIntegerPower(x, y)) return false;
  const PairOf<double> w = PowExponent(LogOfNormal(x), y);
  return w.hi >= kExp2Low && w.hi < kExp2High;
}

// y = 2 is excluded because Pow answers it with x * x before anything else. An infinite or NaN y
// already fails the 2^995 comparison.
KIVORA_MATH_INLINE Mask4 PowCommon4(Double4 x, Double4 y) noexcept {
  return IsPositiveNormal(x) & (Abs(y) < 0x1p995) & (y != 0) & (x != 1) & (y != 2);
}

KIVORA_MATH_INLINE void PowChunk(const double* __restrict x, const double* __restrict y, double* __restrict out,
                                 std::size_t count) noexcept {
  bool other = false;
  for (std::size_t j = 0; j < count; j += 4) {
    const Double4 a = Load4(x + j);
    const Double4 b = Load4(y + j);
    // An integral exponent in IntegerPower's range leaves the road too.
    const Double4 rounded = (Abs(b) + 0x1p52) - 0x1p52;
    // Rounding gives 3 back for 3 but 2 for 2.5. The base is not looked at here, so this only
    // triggers the scalar pass; PowLaneIsGeneral then decides lane by lane whether the stored
    // result is kept.
    const Mask4 integral = (b >= 1) & (b <= kIntegerPowerMax) & (rounded == b);
    other |= Any(~PowLanes(a, b, PowCommon4(a, b), out + j) | integral);
  }
  if (!other) return;
  for (std::size_t j = 0; j < count; ++j) {
    if (!PowLaneIsGeneral(x[j], y[j])) out[j] = Pow(x[j], y[j]);
  }
}

KIVORA_MATH_INLINE void PowConstantChunk(const double* __restrict x, double y, double* __restrict out,
                                         std::size_t count) noexcept {
  bool other = false;
  // Comes before the integer road, in the same order as Pow, so that both square with one
  // multiplication.
  if (y == 2) {
    for (std::size_t j = 0; j < count; ++j) out[j] = x[j] * x[j];
    return;
  }
  // The part of TakesIntegerPower that depends on y alone, settled once; the base is tested per
  // lane below.
  if (y >= 1 && y <= kIntegerPowerMax && Parity(y) != 0) {
    // As PowSpecial: the power of |x|, its sign from the parity.
    const int n = static_cast<int>(y);
    const bool odd = (n & 1) != 0;
    for (std::size_t j = 0; j < count; j += 4) {
      const Double4 v = Load4(x + j);
      const Mask4 common = IntegerPowerApplies(v);
      const Double4 power = IntegerPower(Select(common, Abs(v), Double4{} + 1), n);
      // For v = -2 and n = 3 the power of the magnitude is 8 and the lane stores -8; with n = 4 it
      // stores 16 as it is.
      Store4(out + j, odd ? Select(v < 0, -power, power) : power);
      other |= Any(~common);
    }
    if (!other) return;
    for (std::size_t j = 0; j < count; ++j) {
      if (!IntegerPowerApplies(x[j])) out[j] = Pow(x[j], y);
    }
    return;
  }
  // An exponent such as 0 or NaN puts no lane on the common road, so the closing loop passes each
  // one to Pow.
  const Double4 exponent = Double4{} + y;
  for (std::size_t j = 0; j < count; j += 4) {
    const Double4 a = Load4(x + j);
    other |= Any(~PowLanes(a, exponent, PowCommon4(a, exponent), out + j));
  }
  if (!other) return;
  for (std::size_t j = 0; j < count; ++j) {
    if (!PowLaneIsGeneral(x[j], y)) out[j] = Pow(x[j], y);
  }
}

// One base: its logarithm once, then the exponent and the power per lane.
KIVORA_MATH_INLINE void PowBaseChunk(double x, const double* __restrict y, double* __restrict out,
                                     std::size_t count) noexcept {
  // Zero, negative, subnormal, infinite and NaN bases, and 1, have no shared logarithm to use
  // here.
  if (!(IsPositiveNormal(x) && x != 1)) {
    for (std::size_t j = 0; j < count; ++j) out[j] = Pow(x, y[j]);
    return;
  }
  const LogParts<double> one = LogOfNormal(x);
  // The scalar logarithm is copied into all four lanes, so each starts from the same bits as a
  // scalar call.
  const LogParts<Double4> parts{Double4{} + one.exponent, {Double4{} + one.mantissa.hi, Double4{} + one.mantissa.lo}};
  bool other = false;
  for (std::size_t j = 0; j < count; j += 4) {
    const Double4 b = Load4(y + j);
    // Only the exponent needs testing, since the base was checked on entry.
    const Mask4 common = (Abs(b) < 0x1p995) & (b != 0) & (b != 2);
    const PairOf<Double4> w = PowExponent(parts, Select(common, b, Double4{} + 0.5));
    const Mask4 inRange = (w.hi >= kExp2Low) & (w.hi < kExp2High);
    Store4(out + j, Exp2(Select(inRange, w.hi, Double4{}), Select(inRange, w.lo, Double4{})));
    const Double4 rounded = (Abs(b) + 0x1p52) - 0x1p52;
    const Mask4 integral = (b >= 1) & (b <= kIntegerPowerMax) & (rounded == b);
    other |= Any(~(common & inRange) | integral);
  }
  if (!other) return;
  for (std::size_t j = 0; j < count; ++j) {
    if (!PowLaneIsGeneral(x, y[j])) out[j] = Pow(x, y[j]);
  }
}

// Selects the loop at compile time. PowConstant has one exponent for all lanes, PowBase one base,
// and both pass it through yConstant.
enum class Block { Sin, Cos, Log, Pow, PowConstant, PowBase };

// In chunks through a buffer, so that out may be x: the scalar fallback
// reads the arguments after the common road has written its results.
template <Block kBlock>
KIVORA_MATH_INLINE void Blocks(const double* x, const double* y, double yConstant, double* out,
                               std::size_t count) noexcept {
  alignas(32) std::array<double, kChunk> in, exponents, results;
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    // Rounds up to whole vectors: n = 5 gives 8. As kChunk is itself a multiple of four, the
    // padding never runs past the buffers.
    const std::size_t lanes = (n + 3) & ~std::size_t{3};
    std::copy_n(x + done, n, in.data());
    std::fill(in.data() + n, in.data() + lanes, 1.0);
    if constexpr (kBlock == Block::Pow || kBlock == Block::PowBase) {
      std::copy_n(y + done, n, exponents.data());
      std::fill(exponents.data() + n, exponents.data() + lanes, 0.5);
    }
    if constexpr (kBlock == Block::Sin) TrigChunk<false>(in.data(), results.data(), lanes);
    if constexpr (kBlock == Block::Cos) TrigChunk<true>(in.data(), results.data(), lanes);
    if constexpr (kBlock == Block::Log) LogChunk(in.data(), results.data(), lanes);
    if constexpr (kBlock == Block::Pow) PowChunk(in.data(), exponents.data(), results.data(), lanes);
    if constexpr (kBlock == Block::PowConstant) PowConstantChunk(in.data(), yConstant, results.data(), lanes);
    if constexpr (kBlock == Block::PowBase) PowBaseChunk(yConstant, exponents.data(), results.data(), lanes);
    // Padded lanes are dropped here. An out that overlaps x at an offset would not work: with out
    // = x + 1, a full first chunk writes x[256] before the second reads it.
    std::copy_n(results.data(), n, out + done);
  }
}

// One table per compiled copy, filled by position. Several members share a signature, so swapping
// two of them in the macro would still compile.
struct Kernels {
  void (*sin)(const double*, double*, std::size_t) noexcept;
  void (*cos)(const double*, double*, std::size_t) noexcept;
  void (*log)(const double*, double*, std::size_t) noexcept;
  void (*pow)(const double*, const double*, double*, std::size_t) noexcept;
  void (*powConstant)(const double*, double, double*, std::size_t) noexcept;
  void (*powBase)(double, const double*, double*, std::size_t) noexcept;
};

// PowBase passes the exponents as x as well, because Blocks copies from x for each kind and a null
// pointer would be read. Its single base travels as yConstant.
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
  TARGET void NAME##PowBase(double x, const double* y, double* out, std::size_t count) noexcept {      \
    Blocks<Block::PowBase>(y, y, x, out, count);                                                        \
  }                                                                                                     \
  constexpr Kernels k##NAME{NAME##Sin, NAME##Cos, NAME##Log, NAME##Pow, NAME##PowConstant, NAME##PowBase};

KIVORA_MATH_VARIANT(Baseline, )
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIVORA_MATH_HAVE_AVX2 1
// No "fma" in the target: every product and sum stays separately rounded.
KIVORA_MATH_VARIANT(Avx2, __attribute__((target("avx2"))))
KIVORA_MATH_VARIANT(Avx512, __attribute__((target(KIVORA_AVX512_TARGET))))
#endif

Variant BestVariant() noexcept {
#ifdef KIVORA_MATH_HAVE_AVX2
  // Widest first, since a CPU that passes this test would normally pass the AVX2 one too.
  if (CpuRunsAvx512()) return Variant::Avx512;
  if (__builtin_cpu_supports("avx2")) return Variant::Avx2;
#endif
  return Variant::Baseline;
}

// A function-local static is initialised on first use, thread-safely, so array calls work even
// from another file's static initialisers.
std::atomic<Variant>& Active() noexcept {
  static std::atomic<Variant> active{BestVariant()};
  return active;
}

const Kernels& Current() noexcept {
#ifdef KIVORA_MATH_HAVE_AVX2
  // Relaxed order is enough: the value only selects among constant tables and publishes no other
  // data.
  switch (Active().load(std::memory_order_relaxed)) {
    case Variant::Avx2:
      return kAvx2;
    case Variant::Avx512:
      return kAvx512;
    case Variant::Baseline:
      break;
  }
#endif
  return kBaseline;
}

}  // namespace

double Sin(double x) noexcept {
  if (Abs(x) < kSinIsX) return x;
  // inf - inf is NaN, and a NaN operand stays NaN.
  if (!IsFinite(x)) return x - x;
  const Reduced<double> r = Reduce(x);
  return SinOfReduced(r.quadrant, r.hi, r.lo);
}

double Cos(double x) noexcept {
  if (!IsFinite(x)) return x - x;
  const Reduced<double> r = Reduce(x);
  return SinOfReduced(r.quadrant + 1, r.hi, r.lo);
}

double Log(double x) noexcept {
  if (IsPositiveNormal(x)) return LogFromParts(LogOfNormal(x));
  // Also true for -0, which therefore gives -infinity.
  if (x == 0) return -kInfinity;
  // Written as a negation so that NaN is caught together with the negative numbers.
  if (!(x > 0)) return kNaN;
  if (!IsFinite(x)) return x;
  // Only positive subnormals are left. Scaling by 2^54 makes them normal, and taking 54 off the
  // exponent part restores the true logarithm.
  LogParts<double> parts = LogOfNormal(x * 0x1p54);  // subnormal
  parts.exponent -= 54;
  return LogFromParts(parts);
}

double Pow(double x, double y) noexcept {
  if (y == 2) return x * x;
  // Integer powers go to PowSpecial too, because that is where IntegerPower is called.
  if (!PowIsCommon(x, y) || TakesIntegerPower(x, y)) return PowSpecial(x, y);
  return PowGeneral(LogOfNormal(x), y);
}

// The variant is looked up once per call, so a whole array is computed by a single copy.
void Sin(const double* x, double* out, std::size_t count) noexcept { Current().sin(x, out, count); }
void Cos(const double* x, double* out, std::size_t count) noexcept { Current().cos(x, out, count); }
void Log(const double* x, double* out, std::size_t count) noexcept { Current().log(x, out, count); }
void Pow(const double* x, const double* y, double* out, std::size_t count) noexcept {
  Current().pow(x, y, out, count);
}
void Pow(const double* x, double y, double* out, std::size_t count) noexcept {
  Current().powConstant(x, y, out, count);
}
void Pow(double x, const double* y, double* out, std::size_t count) noexcept { Current().powBase(x, y, out, count); }

namespace detail {

bool CpuRunsAvx512() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool runs = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // xgetbv is an invalid instruction unless the operating system has enabled it, which the
    // OSXSAVE bit reports; this check must come first.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // 0x06 covers the SSE and AVX state, 0xe0 the opmask and the two ZMM parts. All five bits must
    // be set.
    constexpr unsigned kSseAvxOpmaskZmm = 0xe6;
    if ((low & kSseAvxOpmaskZmm) != kSseAvxOpmaskZmm) return false;
    // Must name the same subsets as KIVORA_AVX512_TARGET: one added there but not tested here
    // could run an illegal instruction.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd");
  }();
  return runs;
#else
  return false;
#endif
}

bool VariantSupported(Variant variant) noexcept {
  switch (variant) {
    case Variant::Baseline:
      return true;
    case Variant::Avx2:
#ifdef KIVORA_MATH_HAVE_AVX2
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case Variant::Avx512:
      return CpuRunsAvx512();
  }
  // Reached only for a value that is none of the enumerators.
  return false;
}

Variant ActiveVariant() noexcept { return Active().load(std::memory_order_relaxed); }

// An unsupported variant is ignored without notice and the current one stays; a caller that needs
// to know must compare ActiveVariant() afterwards.
void ForceVariant(Variant variant) noexcept {
  if (VariantSupported(variant)) Active().store(variant, std::memory_order_relaxed);
}

// Returns to the detected choice, whatever was forced before.
void ResetVariant() noexcept { Active().store(BestVariant(), std::memory_order_relaxed); }

}  // namespace detail

}  // namespace kivora::render::math
