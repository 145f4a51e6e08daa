// Invariant checks of the fuzz targets: a violated one prints what failed and
// aborts, which libFuzzer records as a crash with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/kit/bit_pattern.hpp"

namespace ostrel::fuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "invariant violated at %s:%d: %s\n", file, line, what);
  std::abort();
}

using ostrel::testing::bits_of;
using ostrel::testing::same_bits;

inline bool is_positive_zero(double v) { return bits_of(v) == 0U; }

}  // namespace ostrel::fuzz

#define FUZZ_REQUIRE(condition)                      \
  do {                                               \
    if (!(condition)) {                              \
      ::ostrel::fuzz::fail(#condition, __FILE__, __LINE__);  \
    }                                                \
  } while (0)
