// A bucket table's search finds, for every input strictly between the first
// and the last breakpoint, the interval the bisection finds: on the set's
// tables and on breakpoints crowded at one end, at and beside every
// breakpoint, and at random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bank/bucket_table.hpp"
#include "lookup/search.hpp"
#include "ostrel/parameter_set.hpp"

namespace {

using ostrel::bank::BucketTable;

// The lanes' bucket search, one input at a time.
uint64_t bucket_search(const BucketTable &t, const double *bp, double x) {
  uint64_t i = t.first[static_cast<uint64_t>(ostrel::bank::bucket_position(t, x))];
  for (uint32_t s = 0; s < t.steps; ++s) {
    if (x >= bp[i + 1U]) {
      ++i;
    }
  }
  return i;
}

void expect_every_interval(const std::string &name, const std::vector<double> &bp) {
  SCOPED_TRACE(name);
  const uint32_t last = static_cast<uint32_t>(bp.size() - 1U);
  const BucketTable t = ostrel::bank::make_bucket_table(bp.data(), last);
  std::vector<double> inputs;
  for (double b : bp) {
    inputs.push_back(std::nextafter(b, -INFINITY));
    inputs.push_back(b);
    inputs.push_back(std::nextafter(b, INFINITY));
  }
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> anywhere(bp.front(), bp.back());
  for (int k = 0; k < 20000; ++k) {
    inputs.push_back(anywhere(random));
  }
  for (double x : inputs) {
    if (x > bp.front() && x < bp.back()) {
      ASSERT_EQ(bucket_search(t, bp.data(), x), ostrel::lookup::bisect_index(x, bp.data(), last))
          << "x = " << x << ", " << t.steps << " steps";
    }
  }
}

TEST(BucketTable, FindsTheBisectionsInterval) {
  const ostrel::ParameterSet &set = ostrel::builtin_parameters();
  const Ostrel_Parameters &p = set.tables;
  expect_every_interval("SpeedRef", {p.SpeedRef_bp, p.SpeedRef_bp + set.SpeedRef_points});
  expect_every_interval("MinPitch", {p.MinPitch_bp, p.MinPitch_bp + p.MinPitch_lastIndex + 1U});
  expect_every_interval("TorqueLow", {p.TorqueLow_bp, p.TorqueLow_bp + p.TorqueLow_lastIndex + 1U});
  expect_every_interval("TorqueHigh", {p.TorqueHigh_bp, p.TorqueHigh_bp + p.TorqueHigh_lastIndex + 1U});

  std::vector<double> crowded;  // 1, 1 + 2^-40, ..., 60 intervals crowded in one bucket, then a long one
  for (int i = 0; i < 60; ++i) {
    crowded.push_back(1.0 + std::ldexp(static_cast<double>(i), -40));
  }
  crowded.push_back(1000.0);
  expect_every_interval("crowded", crowded);
  expect_every_interval("two points", {-3.0, 7.0});
  expect_every_interval("negative and tiny", {-1e-300, -1e-310, 0.0, 5e-324 * 3, 1e-310, 1.0});
}

}  // namespace
