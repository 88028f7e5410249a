// Writes src/render/math/tables.inc: the constants and tables of the
// render's own maths, each rounded from a 400-bit MPFR value. The test
// math_tables_current runs this program and compares its output with the
// file in the tree, so every constant there is the one derived here.
//
//   build/bin/kivora-math-tables > src/render/math/tables.inc
#include <mpfr.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr mpfr_prec_t kPrecision = 400;

struct Big {
  mpfr_t v;
  explicit Big(mpfr_prec_t precision = kPrecision) { mpfr_init2(v, precision); }
  ~Big() { mpfr_clear(v); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

double Nearest(const mpfr_t v) { return mpfr_get_d(v, MPFR_RNDN); }

// Zeros print as +0, whatever sign MPFR gave them.
void PrintDouble(double d) { std::printf("%a", d + 0.0); }

// hi = v rounded to 53 bits, lo = (v - hi) rounded.
void PrintPair(const mpfr_t v) {
  Big rest;
  const double hi = Nearest(v);
  mpfr_sub_d(rest.v, v, hi, MPFR_RNDN);
  const double lo = Nearest(rest.v);
  PrintDouble(hi);
  std::printf(", ");
  PrintDouble(lo);
}

// v truncated towards zero to a multiple of 2^-bits.
double Truncated(const mpfr_t v, int bits) {
  Big scaled;
  mpfr_mul_2si(scaled.v, v, bits, MPFR_RNDN);
  mpfr_trunc(scaled.v, scaled.v);
  mpfr_div_2si(scaled.v, scaled.v, bits, MPFR_RNDN);
  return Nearest(scaled.v);  // at most 53 significant bits by construction
}

void Constant(const char* name, double value, const char* why) {
  if (*why) std::printf("// %s\n", why);
  std::printf("inline constexpr double %s = ", name);
  PrintDouble(value);
  std::printf(";\n");
}

void TwoOverPiWords() {
  // 40 words are 1280 bits: computed with 1400.
  Big t(1400);
  mpfr_const_pi(t.v, MPFR_RNDN);
  mpfr_ui_div(t.v, 2, t.v, MPFR_RNDN);
  std::printf(
      "// 2/pi in 32-bit words after the binary point, most significant first:\n"
      "// enough for the exponent of the largest double and eight words more.\n"
      "inline constexpr std::uint32_t kTwoOverPiWords[40] = {");
  for (int k = 0; k < 40; ++k) {
    mpfr_mul_2ui(t.v, t.v, 32, MPFR_RNDN);
    Big whole(1400);
    mpfr_trunc(whole.v, t.v);
    const auto word = static_cast<std::uint32_t>(mpfr_get_ui(whole.v, MPFR_RNDN));
    mpfr_sub(t.v, t.v, whole.v, MPFR_RNDN);
    std::printf("%s0x%08x", k % 6 == 0 ? "\n    " : " ", word);
    if (k != 39) std::printf(",");
  }
  std::printf("};\n\n");
}

void PiOverTwoParts() {
  Big half, rest;
  mpfr_const_pi(half.v, MPFR_RNDN);
  mpfr_div_2ui(half.v, half.v, 1, MPFR_RNDN);
  mpfr_set(rest.v, half.v, MPFR_RNDN);
  const double c1 = Truncated(rest.v, 26);
  mpfr_sub_d(rest.v, rest.v, c1, MPFR_RNDN);
  const double c2 = Truncated(rest.v, 53);
  mpfr_sub_d(rest.v, rest.v, c2, MPFR_RNDN);
  const double c3 = Truncated(rest.v, 80);
  mpfr_sub_d(rest.v, rest.v, c3, MPFR_RNDN);
  const double c4 = Nearest(rest.v);
  std::printf(
      "// pi/2 = kPiOver2Part1 + ... + kPiOver2Part4 + (below 2^-134): the first\n"
      "// three hold the bits down to 2^-26, 2^-53 and 2^-80, at most 27 each, so\n"
      "// their products with a reduction's k (below 2^26) are exact.\n");
  Constant("kPiOver2Part1", c1, "bits 2^0 .. 2^-26");
  Constant("kPiOver2Part2", c2, "bits 2^-27 .. 2^-53");
  Constant("kPiOver2Part3", c3, "bits 2^-54 .. 2^-80");
  Constant("kPiOver2Part4", c4, "the rest, rounded");
}

void Logarithms() {
  Big ln2, rest;
  mpfr_const_log2(ln2.v, MPFR_RNDN);
  const double ln2Hi = Truncated(ln2.v, 42);
  mpfr_sub_d(rest.v, ln2.v, ln2Hi, MPFR_RNDN);
  Constant("kLn2Hi42", ln2Hi, "ln 2 to 42 bits, so that e * kLn2Hi42 is exact for every exponent e");
  Constant("kLn2Lo42", Nearest(rest.v), "ln 2 - kLn2Hi42");
  const double l1 = Nearest(ln2.v);
  mpfr_sub_d(rest.v, ln2.v, l1, MPFR_RNDN);
  Constant("kLn2Hi", l1, "ln 2 as a double-double");
  Constant("kLn2Lo", Nearest(rest.v), "");
  Big inv;
  mpfr_ui_div(inv.v, 1, ln2.v, MPFR_RNDN);
  const double i1 = Nearest(inv.v);
  mpfr_sub_d(rest.v, inv.v, i1, MPFR_RNDN);
  Constant("kInvLn2Hi", i1, "1/ln 2 as a double-double");
  Constant("kInvLn2Lo", Nearest(rest.v), "");
}

void PiOver2Pair() {
  Big half;
  mpfr_const_pi(half.v, MPFR_RNDN);
  mpfr_div_2ui(half.v, half.v, 1, MPFR_RNDN);
  const double hi = Nearest(half.v);
  Big rest;
  mpfr_sub_d(rest.v, half.v, hi, MPFR_RNDN);
  Constant("kPiOver2Hi", hi, "pi/2 as a double-double, for the long reduction");
  Constant("kPiOver2Lo", Nearest(rest.v), "");
  Big two;
  mpfr_const_pi(two.v, MPFR_RNDN);
  mpfr_ui_div(two.v, 2, two.v, MPFR_RNDN);
  Constant("kTwoOverPi", Nearest(two.v), "2/pi, to pick k");
}

void TrigRows() {
  std::printf(
      "\n// Row 203 p + (j + 101) for |j| <= 101: a + b t = sin(j/128 + t) to first\n"
      "// order for p = 0 (a = sin(j/128), b = cos(j/128)) and cos(j/128 + t) for\n"
      "// p = 1 (a = cos(j/128), b = -sin(j/128)), each as a double-double.\n"
      "struct TrigRow {\n  double aHi, aLo, bHi, bLo;\n};\n"
      "inline constexpr TrigRow kTrigRows[406] = {\n");
  Big a, s, c;
  for (int parity = 0; parity < 2; ++parity) {
    for (int j = -101; j <= 101; ++j) {
      mpfr_set_si(a.v, j, MPFR_RNDN);
      mpfr_div_2ui(a.v, a.v, 7, MPFR_RNDN);
      mpfr_sin_cos(s.v, c.v, a.v, MPFR_RNDN);
      std::printf("    {");
      if (parity == 0) {
        PrintPair(s.v);
        std::printf(", ");
        PrintPair(c.v);
      } else {
        mpfr_neg(s.v, s.v, MPFR_RNDN);
        PrintPair(c.v);
        std::printf(", ");
        PrintPair(s.v);
      }
      std::printf("},\n");
    }
  }
  std::printf("};\n");
}

void LogRows() {
  std::printf(
      "\n// Row j for a mantissa m in [1, 2) nearest 1 + j/128: inverse = the double\n"
      "// nearest 128/(128 + j), so u = m * inverse - 1 lies within 2^-8; log =\n"
      "// -ln(inverse) - shift * ln 2 as a double-double, shift = 1 above sqrt 2, so\n"
      "// that a value just below 1 takes no ln 2 away from a nearly equal one.\n"
      "struct LogRow {\n  double inverse, logHi, logLo, shift;\n};\n"
      "inline constexpr LogRow kLogRows[129] = {\n");
  Big v, ln2;
  mpfr_const_log2(ln2.v, MPFR_RNDN);
  for (int j = 0; j <= 128; ++j) {
    mpfr_set_ui(v.v, 128, MPFR_RNDN);
    mpfr_div_ui(v.v, v.v, static_cast<unsigned long>(128 + j), MPFR_RNDN);
    const double inverse = Nearest(v.v);
    const int shift = j >= 54 ? 1 : 0;
    mpfr_set_d(v.v, inverse, MPFR_RNDN);
    mpfr_log(v.v, v.v, MPFR_RNDN);
    mpfr_neg(v.v, v.v, MPFR_RNDN);
    if (shift) mpfr_sub(v.v, v.v, ln2.v, MPFR_RNDN);
    std::printf("    {");
    PrintDouble(inverse);
    std::printf(", ");
    PrintPair(v.v);
    std::printf(", %d},\n", shift);
  }
  std::printf("};\n");
}

void Exp2Rows() {
  std::printf("\n// Row j: 2^(j/128) as a double-double.\nstruct Exp2Row {\n  double hi, lo;\n};\n"
              "inline constexpr Exp2Row kExp2Rows[128] = {\n");
  Big v;
  for (int j = 0; j < 128; ++j) {
    mpfr_set_ui(v.v, static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_div_2ui(v.v, v.v, 7, MPFR_RNDN);
    mpfr_exp2(v.v, v.v, MPFR_RNDN);
    std::printf("    {");
    PrintPair(v.v);
    std::printf("},\n");
  }
  std::printf("};\n");
}

}  // namespace

int main() {
  std::printf(
      "// Generated by tests/render/math/generate_tables.cpp from MPFR; do not edit.\n"
      "// Included by src/render/math/kernels.h only.\n\n");
  TwoOverPiWords();
  PiOverTwoParts();
  PiOver2Pair();
  Logarithms();
  TrigRows();
  LogRows();
  Exp2Rows();
  mpfr_free_cache();
  return 0;
}
