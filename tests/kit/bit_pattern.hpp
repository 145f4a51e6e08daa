// Reals by bit pattern: exact comparison (+0.0 and -0.0 differ, any NaN
// equals any NaN) and a text that shows both the value and its bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace ostrel::testing {

inline std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

inline bool same_bits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

// "0.10000000000000001 (0x3fb999999999999a)"
inline std::string describe_bits(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v, static_cast<unsigned long long>(bits_of(v)));
  return text;
}

}  // namespace ostrel::testing
