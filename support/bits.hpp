// GoogleTest assertions that compare reals by bit pattern: +0.0 and -0.0
// differ, any NaN equals any NaN.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/bit_pattern.hpp"

namespace testing_bits {

inline std::uint64_t bits(double v) { return ostrel_tools::bits_of(v); }

inline bool same(double a, double b) { return ostrel_tools::same_bits(a, b); }

inline std::string describe(double v) { return ostrel_tools::describe_bits(v); }

// GoogleTest passes the source text of both arguments first and their values after, the signature
// that EXPECT_PRED_FORMAT2 calls for. Both values become double at the call, so an integer 1 is
// compared as 1.0.
inline ::testing::AssertionResult SameBits(const char *actualExpr, const char *expectedExpr, double actual,
                                           double expected) {
  if (same(actual, expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actualExpr << " is " << describe(actual) << ", expected " << expectedExpr
                                       << " = " << describe(expected);
}

}  // namespace testing_bits

// EXPECT_BITS records a failure and goes on; ASSERT_BITS returns from the enclosing function,
// which must therefore return void.
#define EXPECT_BITS(actual, expected) EXPECT_PRED_FORMAT2(::testing_bits::SameBits, actual, expected)
#define ASSERT_BITS(actual, expected) ASSERT_PRED_FORMAT2(::testing_bits::SameBits, actual, expected)
