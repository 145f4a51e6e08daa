// Exact comparison of reals by bit pattern: +0.0 and -0.0 differ, any NaN
// equals any NaN.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace testing_bits {

// Copies a double's 64 bits into an integer; same compares these patterns, and SameBits uses it to
// pass or to report both values with their patterns.
inline uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// NaNs are tested first because their patterns can differ; 0.1 + 0.2 and 0.3 are neighbouring
// doubles and so not the same.
inline bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

inline std::string describe(double v) {
  char text[64];
  // 17 significant digits identify a finite double uniquely.
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v, static_cast<unsigned long long>(bits(v)));
  return text;
}

inline ::testing::AssertionResult SameBits(const char *actualExpr, const char *expectedExpr, double actual,
                                           double expected) {
  if (same(actual, expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actualExpr << " is " << describe(actual) << ", expected " << expectedExpr
                                       << " = " << describe(expected);
}

}  // namespace testing_bits

// EXPECT_BITS lets the test go on after a failure; ASSERT_BITS returns from the current function.
#define EXPECT_BITS(actual, expected) EXPECT_PRED_FORMAT2(::testing_bits::SameBits, actual, expected)
#define ASSERT_BITS(actual, expected) ASSERT_PRED_FORMAT2(::testing_bits::SameBits, actual, expected)
