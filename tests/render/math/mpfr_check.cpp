// Measures Sin, Cos, Log and Pow against MPFR on the arguments the render
// passes them (its phases, ramps and glides, drawn at random over every
// setting and N up to 300001) and on the known hard cases (near multiples
// of pi/2, bases near 1, exponents near 1/2 and 2, the ends of the range).
// Prints, per function and per kind of argument, the largest error in ulps,
// the share correctly rounded and the share equal to the C library's value;
// fails when an error exceeds 1 ulp, or a kind of argument has a larger
// error or a smaller correctly rounded share than it is allowed. Special
// values and every whole power up to 32 are swept too.
//
//   kivora-math-check [ARGUMENTS_PER_FUNCTION]      (default 10^7)
//   kivora-math-check --table                        the fixed cases of math_test.cpp
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/math/math.h"

namespace {

namespace km = kivora::render::math;

// The enumerators' order is an index: kFunctionNames is read with the cast value and RunSweep
// counts f from 0 to 3, so a new function needs a name at the same position and a higher loop
// bound.
enum class Function { Sin, Cos, Log, Pow };
const char* const kFunctionNames[] = {"Sin", "Cos", "Log", "Pow"};

// y is 0 and unused for the one-argument functions; for Pow, x is the base and y the exponent.
struct Argument {
  double x, y;
};

// A double has 53 significant bits, so 139 bits are left over to absorb the rounding of the
// intermediate steps before the result is rounded to a double.
constexpr mpfr_prec_t kExactPrecision = 192;

// The exact value, and the correctly rounded double.
class Exact {
 public:
  Exact() {
    mpfr_inits2(kExactPrecision, value_, x_, y_, diff_, nullptr);
  }
  ~Exact() { mpfr_clears(value_, x_, y_, diff_, nullptr); }
  // An mpfr_t points to heap memory that the destructor clears, so a copied object would free the
  // same memory twice.
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;

  // Leaves the reference result in value_, which Rounded and UlpError read; call it first for
  // every new argument. Both conversions from double are exact at this precision.
  void Compute(Function f, Argument a) {
    mpfr_set_d(x_, a.x, MPFR_RNDN);
    mpfr_set_d(y_, a.y, MPFR_RNDN);
    switch (f) {
      case Function::Sin:
        mpfr_sin(value_, x_, MPFR_RNDN);
        break;
      case Function::Cos:
        mpfr_cos(value_, x_, MPFR_RNDN);
        break;
      case Function::Log:
        mpfr_log(value_, x_, MPFR_RNDN);
        break;
      case Function::Pow:
        // exp(y ln x) at the working precision: far quicker than mpfr_pow for
        // bases near 1 and large exponents, and as exact for a double.
        if (a.x > 0 && std::isfinite(a.x) && std::isfinite(a.y) && a.y != 0 && a.x != 1) {
          // exp turns an absolute error in y ln x into a relative error of the result. For results
          // within the double range |y ln x| stays under about 750, which costs some ten of the
          // spare bits.
          mpfr_log(value_, x_, MPFR_RNDN);
          mpfr_mul(value_, value_, y_, MPFR_RNDN);
          mpfr_exp(value_, value_, MPFR_RNDN);
        } else {
          // Zero, negative, infinite and NaN operands come here, as do y = 0 and x = 1, because
          // mpfr_pow defines these cases and the logarithm route does not cover them all.
          mpfr_pow(value_, x_, y_, MPFR_RNDN);
        }
        break;
    }
  }
  double Rounded() const { return mpfr_get_d(value_, MPFR_RNDN); }

  // |v - exact| in units of the last place of a double at the exact value.
  double UlpError(double v) {
    // An ulp distance has no meaning for NaN, infinity or an exact zero. Such a result scores 0
    // when it matches the rounded value and 1e9 otherwise, which is far over the limit of
    // RunSweep. The == lets -0 match +0 here; Same is stricter.
    if (std::isnan(v) || std::isinf(v) || mpfr_inf_p(value_) || mpfr_nan_p(value_) || mpfr_zero_p(value_)) {
      const double r = Rounded();
      return (std::isnan(v) && std::isnan(r)) || v == r ? 0 : 1e9;
    }
    mpfr_set_d(diff_, v, MPFR_RNDN);
    mpfr_sub(diff_, diff_, value_, MPFR_RNDN);
    // MPFR's mantissa lies in [0.5, 1), so 1 is 0.5 * 2^1 with exponent 1 and its ulp is 2^(1 -
    // 53) = 2^-52. The floor of -1074 is the fixed spacing of the subnormals.
    const long exponent = std::max<long>(mpfr_get_exp(value_) - 53, -1074);  // value = 0.1... * 2^exp
    mpfr_div_2si(diff_, diff_, exponent, MPFR_RNDN);
    return std::fabs(mpfr_get_d(diff_, MPFR_RNDN));
  }

 private:
  mpfr_t value_, x_, y_, diff_;
};

double Ours(Function f, Argument a) {
  switch (f) {
    case Function::Sin:
      return km::Sin(a.x);
    case Function::Cos:
      return km::Cos(a.x);
    case Function::Log:
      return km::Log(a.x);
    case Function::Pow:
      return km::Pow(a.x, a.y);
  }
  return 0;
}

// Takes the same arguments as Ours, but its results are only reported: they never decide whether
// the check fails.
double Library(Function f, Argument a) {
  switch (f) {
    case Function::Sin:
      return std::sin(a.x);
    case Function::Cos:
      return std::cos(a.x);
    case Function::Log:
      return std::log(a.x);
    case Function::Pow:
      return std::pow(a.x, a.y);
  }
  return 0;
}

// ---- The render's arguments --------------------------------------------------

struct Draw {
  // Every draw advances this one generator, so adding, removing or reordering calls changes all
  // later arguments for a given seed, the rows of --table included.
  std::mt19937_64 rng;
  explicit Draw(std::uint64_t seed) : rng(seed) {}
  // Both ends are included, so Int(0, n) can return the last index n itself.
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
  double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }

  std::int32_t N() {  // mostly template lengths, also any up to 300001
    static const int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 200000};
    // N is the index of the last sample, hence one less than the rate: 8000 gives 7999.
    if (Int(0, 1) == 0) return kRates[Int(0, 6)] - 1;
    return Int(99, 300001);
  }
  // Runs from 1 at i = 0 to about 6 at i = n. With n = 100 and i = 50 it is 1 + 50 * 0.05 = 3.5. n
  // must not be 0; N() returns at least 99.
  double Ramp(std::int32_t n, std::int32_t i) { return 1 + i * (5.0 / n); }
  // A pitch factor as the pitch modes, "大変化", "b.po" and "VCF" give it.
  double PitchFactor(std::int32_t i) {
    // The six forms are equally likely. Case 3 lies between -2 and 0, case 4 a little below 50 (i
    // = 0 with pitch 210 gives -0.1 * 22 + 50 = 47.8), and the default gives the levels 0.01 to
    // 5.00.
    switch (Int(0, 5)) {
      case 0:
        return 1;
      case 1:
        return Int(0, 1) ? 1.1 : 0.9;
      case 2:
        return std::sin(static_cast<double>(i)) / 10 + 1;
      case 3:
        return -(std::sin(i / 10000.0) + 1);
      case 4:
        return (-(std::sin(i / 10000.0) + 1) / 10) * (Int(70, 210) / 10.0 + 1) + 50;
      default:
        return Int(1, 500) / 100.0;
    }
  }
  double Phase() {
    const std::int32_t n = N();
    const std::int32_t i = Int(0, n);
    const double f = PitchFactor(i);
    const int pitch = Int(70, 210);
    static const double kDivisors[] = {70, 20, 10};
    // One draw in four takes the divisor 70 with the slider pitch / 70 + 1; the others take a
    // divisor from the table with pitch / 10 + 1. For i = 700, f = 1 and pitch 70 the first form
    // gives 700 / 70 * 2 = 20.
    const bool y = Int(0, 3) == 0;
    const double slider = y ? pitch / 70.0 + 1 : pitch / 10.0 + 1;
    return ((i * f) / (y ? 70 : kDivisors[Int(0, 2)])) * slider;
  }
  // The arguments of the glide sines: r^2, r^3, r^5, r^7, 2^r, (ln(r + 1) + r)^2.
  double Glide() {
    const std::int32_t n = N();
    const double r = Ramp(n, Int(0, n));
    // The powers and logarithms come from the functions under test, so the sines receive the very
    // doubles those functions return. An error there moves the argument but is not charged to the
    // sine, since the reference is computed at the same moved argument.
    switch (Int(0, 5)) {
      case 0:
        return r * r;
      case 1:
        return km::Pow(r, 3.0);
      case 2:
        return km::Pow(r, 5.0);
      case 3:
        return km::Pow(r, 7.0);
      case 4:
        return km::Pow(2.0, r);
      default: {
        const double g = km::Log(r + 1) + r;
        return g * g;
      }
    }
  }
  double SineOfI() {
    const std::int32_t i = Int(0, 300001);
    switch (Int(0, 2)) {
      case 0:
        return i;
      case 1:
        return i / 100.0;
      default:
        return i / 10000.0;
    }
  }
  double CosEnvelope() {
    const std::int32_t n = N();
    // The constant is slightly larger than pi, so at i = N the argument passes pi/2 by about 2e-10
    // and the cosine is a tiny negative number instead of zero.
    return ((3.141592654 / 2) / n) * Int(0, n);
  }
  // Within a few ulps of k pi/2 for k up to 2^25.
  double NearQuadrant() {
    const double k = static_cast<double>(Int(1, 1 << 25));
    // The second product adds the part of pi/2 that the first constant cannot hold. The sine or
    // cosine near such a point can be almost zero, so any error made in reducing the argument
    // shows up magnified in the result.
    const double x = Near(k * 1.5707963267948966 + k * 6.123233995736766e-17, 3);
    return Int(0, 1) ? x : -x;
  }
  double AnyFinite() {  // random bits, every exponent
    // Redraws until the pattern is finite. Only one exponent field in 2048 encodes infinity or
    // NaN, so a second round is rare.
    for (;;) {
      const double x = std::bit_cast<double>(rng());
      if (std::isfinite(x)) return x;
    }
  }
  // Within ulps steps of a positive centre.
  double Near(double centre, int ulps) {
    // Consecutive bit patterns of positive doubles are consecutive doubles, even across a power of
    // two: one step up from 1 is 1 + 2^-52, one step down is 1 - 2^-53. The centre must lie more
    // than ulps steps above zero, or the pattern would turn negative.
    return std::bit_cast<double>(std::bit_cast<std::int64_t>(centre) + Int(-ulps, ulps));
  }
};

struct Source {
  Function function;
  const char* name;
  int weight;  // share of the function's arguments, in parts
  std::function<Argument(Draw&)> draw;
  // What the kernels reach today, with room for chance: a kernel that
  // loses correct rounding now and then stays within 1 ulp but not these.
  double maxUlp = 0.5001;
  double minCorrectPercent = 99.99;
};

// Special arguments: signed zeros, subnormals and the smallest normal,
// infinities and NaN, and small numbers of both signs, whole and not.
const double kSpecialValues[] = {0.0,  -0.0, 0x1p-1074, -0x1p-1074, 0x1.fffffffffffffp-1023, 0x1p-1022, -0x1p-1022,
                                 1.0,  -1.0, 2.0,       -2.0,       0.5,                     -0.5,      3.0,
                                 -3.0, 2.5,  INFINITY,  -INFINITY,  NAN};

std::vector<Source> Sources() {
  std::vector<Source> s;
  auto x = [](auto f) { return [f](Draw& d) { return Argument{f(d), 0}; }; };
  for (Function f : {Function::Sin, Function::Cos}) {
    s.push_back({f, "phases ((i f)/d) s", 40, x([](Draw& d) { return d.Phase(); })});
    s.push_back({f, "glides r^k, 2^r, (ln(r+1)+r)^2", 25, x([](Draw& d) { return d.Glide(); })});
    s.push_back({f, "i, i/100, i/10000", 15, x([](Draw& d) { return d.SineOfI(); })});
    s.push_back({f, "Cos envelope", 10, x([](Draw& d) { return d.CosEnvelope(); })});
    s.push_back({f, "hard: near k pi/2", 5, x([](Draw& d) { return d.NearQuadrant(); })});
    s.push_back({f, "any finite double", 5, x([](Draw& d) { return d.AnyFinite(); })});
  }
  s.push_back({Function::Log, "r + 1", 80, x([](Draw& d) {
                 const std::int32_t n = d.N();
                 return d.Ramp(n, d.Int(0, n)) + 1;
               })});
  s.push_back({Function::Log, "hard: near 1 and powers of 2", 10, x([](Draw& d) {
                 return d.Near(std::ldexp(1.0, d.Int(-1022, 1023)), 1000) ;
               })});
  s.push_back({Function::Log, "any positive double", 10, x([](Draw& d) { return std::fabs(d.AnyFinite()); })});
  s.push_back({Function::Pow, "r^3, r^5, r^7", 40, [](Draw& d) {
                 const std::int32_t n = d.N();
                 static const double kExponents[] = {3, 5, 7};
                 return Argument{d.Ramp(n, d.Int(0, n)), kExponents[d.Int(0, 2)]};
               }});
  s.push_back({Function::Pow, "2^r", 30, [](Draw& d) {
                 const std::int32_t n = d.N();
                 return Argument{2, d.Ramp(n, d.Int(0, n))};
               }});
  s.push_back({Function::Pow, "x^2 (r^2, (ln(r+1)+r)^2)", 5, [](Draw& d) {
                 const std::int32_t n = d.N();
                 const double r = d.Ramp(n, d.Int(0, n));
                 return Argument{d.Int(0, 1) ? r : km::Log(r + 1) + r, 2};
               }});
  s.push_back({Function::Pow, "hard: y near 1/2 and 2, x near 1", 15, [](Draw& d) {
                 switch (d.Int(0, 2)) {
                   case 0:
                     return Argument{d.Real(1e-3, 1e3), d.Near(0.5, 50)};
                   case 1:
                     return Argument{d.Real(1e-3, 1e3), d.Near(2, 50)};
                   default:
                     return Argument{d.Near(1, 1 << 20), d.Real(-1e6, 1e6)};
                 }
               }});
  s.push_back({Function::Pow, "x in (0, 1e6), y in (-60, 60)", 10,
               [](Draw& d) {
                 return Argument{std::exp(d.Real(-14, 14)), d.Real(-60, 60)};
               },
               0.8, 99.9});
  // Every whole exponent a glide might take, over the ramp and beyond.
  s.push_back({Function::Pow, "x^k, k = 1..32", 10, [](Draw& d) {
                 const double base = d.Int(0, 3) == 0 ? d.Real(-8, 8) : d.Real(1, 6);
                 return Argument{base, static_cast<double>(d.Int(1, 32))};
               }});
  const std::size_t specials = std::size(kSpecialValues);
  for (Function f : {Function::Sin, Function::Cos, Function::Log}) {
    s.push_back({f, "special values", 1,
                 [specials](Draw& d) { return Argument{kSpecialValues[d.Int(0, static_cast<int>(specials) - 1)], 0}; },
                 0.5, 100});
  }
  s.push_back({Function::Pow, "special values, both arguments", 1,
               [specials](Draw& d) {
                 const int last = static_cast<int>(specials) - 1;
                 return Argument{kSpecialValues[d.Int(0, last)], kSpecialValues[d.Int(0, last)]};
               },
               0.5, 100});
  return s;
}

// ---- The sweep ------------------------------------------------------------------

struct Tally {
  // Each thread fills a Tally of its own and Add merges them after the join, so the counters need
  // no lock.
  std::uint64_t count = 0, correct = 0, likeLibrary = 0, libraryCorrect = 0;
  double worst = 0;
  Argument worstAt{0, 0};
  void Add(const Tally& t) {
    count += t.count;
    correct += t.correct;
    likeLibrary += t.likeLibrary;
    libraryCorrect += t.libraryCorrect;
    // The maximum carries its argument along. On a tie the earlier one stays, and with no error at
    // all worstAt remains (0, 0).
    if (t.worst > worst) {
      worst = t.worst;
      worstAt = t.worstAt;
    }
  }
};

// With whole = 0 this is 0 / 0 and prints as nan. That happens when a small request leaves a
// source without arguments: 10 per function at weight 5 of 100 truncates to 0.
double Percent(std::uint64_t part, std::uint64_t whole) {
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Tells -0 from +0, which == would not, and accepts any NaN for any other, whatever their bits.
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a != a && b != b); }

Tally Sweep(const Source& source, std::uint64_t count, std::uint64_t seed) {
  Draw draw(seed);
  Exact exact;
  Tally t;
  for (std::uint64_t k = 0; k < count; ++k) {
    const Argument a = source.draw(draw);
    // Must come before Rounded and UlpError, which read the value it leaves behind.
    exact.Compute(source.function, a);
    const double ours = Ours(source.function, a);
    const double library = Library(source.function, a);
    const double rounded = exact.Rounded();
    const double error = exact.UlpError(ours);
    ++t.count;
    t.correct += Same(ours, rounded);
    t.likeLibrary += Same(ours, library);
    t.libraryCorrect += Same(library, rounded);
    if (error > t.worst) {
      t.worst = error;
      t.worstAt = a;
    }
  }
  return t;
}

int RunSweep(std::uint64_t perFunction) {
  const std::vector<Source> sources = Sources();
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  bool failed = false;
  for (int f = 0; f < 4; ++f) {
    int weights = 0;
    for (const Source& s : sources) weights += static_cast<int>(s.function) == f ? s.weight : 0;
    Tally total;
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const Source& s = sources[k];
      if (static_cast<int>(s.function) != f) continue;
      const std::uint64_t n = perFunction * static_cast<std::uint64_t>(s.weight) / static_cast<std::uint64_t>(weights);
      const auto started = std::chrono::steady_clock::now();
      std::vector<Tally> parts(threads);
      std::vector<std::thread> pool;
      for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
          parts[w] = Sweep(s, n / threads + (w < n % threads), 1000003 * k + w);
          mpfr_free_cache();  // MPFR keeps constants per thread; freed so leak checkers stay quiet
        });
      }
      for (auto& th : pool) th.join();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      Tally t;
      for (const Tally& p : parts) t.Add(p);
      total.Add(t);
      if (t.count > 0 && (!(t.worst <= s.maxUlp) || Percent(t.correct, t.count) < s.minCorrectPercent)) {
        std::printf("FAIL: %s on %s: %.6f ulp at most (allowed %.4f), %.6f %% correctly rounded (at least %.4f %%)\n",
                    kFunctionNames[f], s.name, t.worst, s.maxUlp, Percent(t.correct, t.count), s.minCorrectPercent);
        failed = true;
      }
      std::printf("%-4s %-36s %10llu  max %.6f ulp at (%a, %a)  correctly rounded %.6f %%  equal to libm %.6f %% (libm correctly rounded %.6f %%)  %.1f s\n",
                  kFunctionNames[f], s.name, static_cast<unsigned long long>(t.count), t.worst, t.worstAt.x,
                  t.worstAt.y, Percent(t.correct, t.count), Percent(t.likeLibrary, t.count),
                  Percent(t.libraryCorrect, t.count), seconds);
      std::fflush(stdout);
    }
    std::printf("%-4s %-36s %10llu  max %.6f ulp  correctly rounded %.6f %%  equal to libm %.6f %%\n\n", kFunctionNames[f],
                "all", static_cast<unsigned long long>(total.count), total.worst, Percent(total.correct, total.count),
                Percent(total.likeLibrary, total.count));
    if (!(total.worst <= 1)) {
      std::printf("FAIL: %s is %.3f ulp from the exact value at (%a, %a)\n", kFunctionNames[f], total.worst,
                  total.worstAt.x, total.worstAt.y);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

// ---- The fixed cases ------------------------------------------------------------

std::string Literal(double x) {
  // Infinity and NaN have no literal, so the table names constants that the including code must
  // define. For the rest %a keeps every bit, the sign of -0 included.
  if (std::isinf(x)) return x > 0 ? "kInf" : "-kInf";
  if (std::isnan(x)) return "kNaN";
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// A few cases from each source and the special values, with the function's
// bits; each must be the correctly rounded value (checked here).
int PrintTable() {
  const std::vector<Source> sources = Sources();
  std::printf("// Generated by kivora-math-check --table: arguments and result bits,\n"
              "// each result the correctly rounded value by MPFR.\n");
  Exact exact;
  int bad = 0;
  // Prints the row even when the result is wrong, but reports it on stderr, which keeps the table
  // on stdout intact, and counts it for the exit status.
  auto row = [&](Function f, Argument a) {
    const double ours = Ours(f, a);
    exact.Compute(f, a);
    if (!Same(ours, exact.Rounded())) {
      std::fprintf(stderr, "%s(%a, %a) is not correctly rounded\n", kFunctionNames[static_cast<int>(f)], a.x, a.y);
      ++bad;
    }
    std::printf("    {Function::%s, %s, %s, 0x%016llx},\n", kFunctionNames[static_cast<int>(f)], Literal(a.x).c_str(),
                Literal(a.y).c_str(), static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(ours)));
  };
  for (std::size_t k = 0; k < sources.size(); ++k) {
    // The seed depends only on the source's position, not on the thread count, so repeated runs
    // draw the same cases.
    Draw draw(77 + k);
    int kept = 0;
    // Stops at eight kept rows, or after 1000 draws if too few qualify.
    for (int tries = 0; kept < 8 && tries < 1000; ++tries) {
      const Argument a = sources[k].draw(draw);
      exact.Compute(sources[k].function, a);
      if (!Same(Ours(sources[k].function, a), exact.Rounded())) continue;  // a rare neighbour: not a fixed case
      row(sources[k].function, a);
      ++kept;
    }
  }
  const double inf = INFINITY;
  const double nan = std::nan("");
  // These rows bypass the filter above, so a result that is not correctly rounded makes the
  // command fail.
  for (double x : {0.0, -0.0, 0x1p-1074, -0x1p-30, 0x1p-26, 1e300, -1e22, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1,
                   0x1.6ac5b262ca1ffp+849, inf, -inf, nan}) {
    row(Function::Sin, {x, 0});
    row(Function::Cos, {x, 0});
  }
  for (double x : {1.0, 2.0, 0x1p-1074, 0x1.fffffffffffffp-1, 0x1.0000000000001p+0, 0x1.fffffffffffffp1023, inf, 0.0, -0.0, -1.0, nan}) {
    row(Function::Log, {x, 0});
  }
  // Covers the ends of the range and the special rules: 2^1024 is just past the largest double,
  // 2^-1074 is the smallest subnormal, 0.5^1075 lies halfway between that and zero, -8 to a
  // fraction is NaN, and both 1^NaN and NaN^0 are 1.
  for (Argument a : std::initializer_list<Argument>{{2, 0.5},      {2, 1},    {2, -1},      {-2, 3},      {-2, 4},
                                                    {-8, 1.0 / 3}, {0, -3},   {-0.0, -3},   {0, 3},       {-0.0, 3},
                                                    {0.5, 1075},   {2, 1024}, {2, -1074},   {1, inf},     {-1, inf},
                                                    {0.5, -inf},   {inf, -2}, {-inf, 3},    {-inf, -3},   {3, 0},
                                                    {0x1p-1074, 0.5}, {10, 308}, {1.0000001, 1e9}, {nan, 0}, {1, nan}, {nan, 1}}) {
    row(Function::Pow, a);
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (argc > 1 && std::strcmp(argv[1], "--table") == 0) {
    status = PrintTable();
  } else {
    status = RunSweep(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000);
  }
  // Frees the main thread's constants; the workers of RunSweep free their own.
  mpfr_free_cache();
  return status;
}
