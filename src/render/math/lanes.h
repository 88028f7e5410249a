// Internal to the render: lanes of doubles for kernels written once over D, a
// double or a vector of four or eight (GCC and clang's vector extension: each
// operation rounds each lane as the scalar one would), so that the lanes of a
// block do exactly the scalar operations. Only sources built with -Wno-psabi
// include it: its vectors never cross a call between variants.
#pragma once

#include <bit>
#include <cstdint>

namespace kivora::render::lanes {

#define KIVORA_LANES_INLINE [[gnu::always_inline]] inline

using Double4 = double __attribute__((vector_size(32)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));
using Mask4 = std::int64_t __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));
using Bits8 = std::uint64_t __attribute__((vector_size(64)));
using Mask8 = std::int64_t __attribute__((vector_size(64)));

template <class D>
struct Lanes;
template <>
struct Lanes<double> {
  using Bits = std::uint64_t;
  using Mask = bool;
};
template <>
struct Lanes<Double4> {
  using Bits = Bits4;
  using Mask = Mask4;
};
template <>
struct Lanes<Double8> {
  using Bits = Bits8;
  using Mask = Mask8;
};
template <class D>
using BitsOf = typename Lanes<D>::Bits;

// __builtin_bit_cast, not std::bit_cast: unoptimised, std::bit_cast on a
// vector is an out-of-line function shared by every variant's objects,
// and its 32-byte vectors travel in registers under AVX but in memory
// without it, so the copy the linker keeps garbles the other variants'.
KIVORA_LANES_INLINE std::uint64_t Bits(double x) noexcept { return __builtin_bit_cast(std::uint64_t, x); }
KIVORA_LANES_INLINE Bits4 Bits(Double4 x) noexcept { return __builtin_bit_cast(Bits4, x); }
KIVORA_LANES_INLINE Bits8 Bits(Double8 x) noexcept { return __builtin_bit_cast(Bits8, x); }
KIVORA_LANES_INLINE double FromBits(std::uint64_t u) noexcept { return __builtin_bit_cast(double, u); }
KIVORA_LANES_INLINE Double4 FromBits(Bits4 u) noexcept { return __builtin_bit_cast(Double4, u); }
KIVORA_LANES_INLINE Double8 FromBits(Bits8 u) noexcept { return __builtin_bit_cast(Double8, u); }

// a where the mask holds, else b.
KIVORA_LANES_INLINE double Select(bool mask, double a, double b) noexcept { return mask ? a : b; }
KIVORA_LANES_INLINE Double4 Select(Mask4 mask, Double4 a, Double4 b) noexcept {
  const Bits4 m = __builtin_bit_cast(Bits4, mask);
  return FromBits((Bits(a) & m) | (Bits(b) & ~m));
}
KIVORA_LANES_INLINE Double8 Select(Mask8 mask, Double8 a, Double8 b) noexcept {
  const Bits8 m = __builtin_bit_cast(Bits8, mask);
  return FromBits((Bits(a) & m) | (Bits(b) & ~m));
}

// 1 where the mask holds, else 0.
KIVORA_LANES_INLINE std::uint64_t OneWhere(bool mask) noexcept { return mask ? 1 : 0; }
KIVORA_LANES_INLINE Bits8 OneWhere(Mask8 mask) noexcept { return __builtin_bit_cast(Bits8, mask) & 1; }

}  // namespace kivora::render::lanes
