// GoogleTest assertions that compare reals by bit pattern: +0.0 and -0.0
// differ, any NaN equals any NaN.
#pragma once

#include <gtest/gtest.h>

#include "tests/kit/bit_pattern.hpp"

namespace ostrel::testing {

inline ::testing::AssertionResult SameBits(const char *actualExpr, const char *expectedExpr, double actual,
                                           double expected) {
  if (same_bits(actual, expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actualExpr << " is " << describe_bits(actual) << ", expected "
                                       << expectedExpr << " = " << describe_bits(expected);
}

}  // namespace ostrel::testing

#define EXPECT_BITS(actual, expected) EXPECT_PRED_FORMAT2(::ostrel::testing::SameBits, actual, expected)
#define ASSERT_BITS(actual, expected) ASSERT_PRED_FORMAT2(::ostrel::testing::SameBits, actual, expected)
