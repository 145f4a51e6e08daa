// Invariant checks of the fuzz targets: a violated one prints what failed and
// aborts, which libFuzzer records as a crash with its input.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "invariant violated at %s:%d: %s\n", file, line, what);
  std::abort();
}

inline uint64_t bits_of(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Exact equality of bit patterns; any NaN equals any NaN, +0.0 differs from -0.0.
inline bool same_bits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

inline bool is_positive_zero(double v) { return bits_of(v) == 0U; }

}  // namespace fuzz

#define FUZZ_REQUIRE(condition)                      \
  do {                                               \
    if (!(condition)) {                              \
      ::fuzz::fail(#condition, __FILE__, __LINE__);  \
    }                                                \
  } while (0)
