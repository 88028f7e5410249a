// The render's own Sin, Cos, Log and Pow: IEEE-754 double +, -, *, / only,
// no fused multiply-add, no long double, no C library maths, no table that
// depends on the machine. The same source gives the same bits with every
// compiler and on every CPU that rounds doubles to nearest, WebAssembly
// included, so the render's bytes depend on nothing outside the project.
//
// Accuracy: each result is the correctly rounded value, or its neighbour
// when the exact value lies within about 2^-15 ulp of a half-way point (a
// double-double evaluation, rounded once); so always within 1 ulp. For every
// finite argument, not only the render's ranges:
//  - Sin, Cos: any finite x (arguments beyond 2^26 take an exact long
//    reduction); +-inf and NaN give NaN; Sin(-0) = -0.
//  - Log: x > 0; Log(0) = -inf, Log(x < 0) = NaN, Log(inf) = inf.
//  - Pow: the special values of C's pow (zeros, infinities, NaN, a negative
//    base with an integral or a non-integral exponent). Pow(x, 2) = x * x.
//    A result in the subnormal range is within 1 ulp of that range.
//
// The block forms give, lane by lane, exactly the scalar function's bits:
// each lane does the scalar operations, and a lane whose argument takes
// another road than the common one is handed to the scalar function.
#pragma once

#include <cstddef>

namespace kivora::render::math {

double Sin(double x) noexcept;
double Cos(double x) noexcept;
double Log(double x) noexcept;
double Pow(double x, double y) noexcept;

// out[j] = F(x[j]) for j < count. out may be x.
void Sin(const double* x, double* out, std::size_t count) noexcept;
void Cos(const double* x, double* out, std::size_t count) noexcept;
void Log(const double* x, double* out, std::size_t count) noexcept;
// out[j] = Pow(x[j], y[j]); Pow(x[j], y) for one exponent; Pow(x, y[j]) for
// one base (its logarithm taken once).
void Pow(const double* x, const double* y, double* out, std::size_t count) noexcept;
void Pow(const double* x, double y, double* out, std::size_t count) noexcept;
void Pow(double x, const double* y, double* out, std::size_t count) noexcept;

}  // namespace kivora::render::math
