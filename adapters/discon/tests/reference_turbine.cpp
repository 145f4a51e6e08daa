/*
 * Compares the swap array left by a call with expected demands, or with its contents from before
 * the call. The EXPECT checks don't stop the test, so one call can report several wrong records.
 */
#include "reference_turbine.hpp"

#include <gtest/gtest.h>

namespace discon_test {

namespace {
// Records count from 1, so record 35 is swap[34]; number must lie between 1 and swap.size(), as
// the access is unchecked.
float at(const std::vector<float> &swap, int number) { return swap[static_cast<std::size_t>(number - 1)]; }

void expect_record(const CallResult &r, int number, float expected, const std::string &where) {
  EXPECT_TRUE(same_bits(at(r.after, number), expected))
      << where << ": record " << number << " is " << at(r.after, number) << ", expected " << expected;
}
}  // namespace

// Needs at least 65 entries in r.after, the highest record read.
void expect_outputs(const CallResult &r, const Demands &expected, const std::string &where) {
  expect_record(r, 35, 1.0f, where);  // generator contactor on
  expect_record(r, 36, 0.0f, where);  // shaft brake off
  for (const int blade : {42, 43, 44}) {
    expect_record(r, blade, expected.pitch, where);
  }
  expect_record(r, 45, expected.pitch, where);
  expect_record(r, 47, expected.torque, where);
  expect_record(r, 48, 0.0f, where);  // no yaw rate
  expect_record(r, 55, 0.0f, where);  // no pitch override
  expect_record(r, 56, 0.0f, where);  // no torque override
  expect_record(r, 65, 0.0f, where);  // no logging channels
}

void expect_no_record_written(const CallResult &r, const std::string &where) {
  for (std::size_t i = 0; i < r.after.size(); ++i) {
    // Compares contents, so rewriting a record with its old bits passes.
    EXPECT_TRUE(same_bits(r.after[i], r.before[i])) << where << ": record " << i + 1 << " written";
  }
}

}  // namespace discon_test
