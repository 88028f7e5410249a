// Emscripten 3.1.6 ships libc++ 13, which lacks std::bit_cast and the
// floating-point std::to_chars / std::from_chars that the render uses. The
// page's build force-includes this header so the render compiles from the
// same sources as the desktop. Each stand-in gives the same results: the
// builtin is what libc++ later defines bit_cast with, and musl's printf and
// strtod are correctly rounded, as the C++17 conversions are.
#pragma once

#ifdef __cplusplus
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  if (format != chars_format::general) return {last, errc::invalid_argument};
  char text[64];
  const int length = snprintf(text, sizeof text, "%.*g", precision, value);
  if (length < 0 || length > last - first) return {last, errc::value_too_large};
  memcpy(first, text, static_cast<size_t>(length));
  return {first + length, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  if (format != chars_format::general) return {first, errc::invalid_argument};
  const string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double parsed = strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = parsed;
  return {stop, errc{}};
}
}  // namespace std
#endif
#endif
