// Replays the stored golden trajectories on a fresh controller and compares
// every output and state bit for bit.
#include <gtest/gtest.h>

#include <string>

#include "law/controller.hpp"
#include "support/bits.hpp"
#include "support/golden_file.hpp"

namespace {

const char *const kRegenerate = "scripts/regenerate-golden.sh";

class GoldenTrajectory : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTrajectory, ReplaysBitForBit) {
  const std::string path = std::string(OSTREL_GOLDEN_DIR) + "/golden_" + GetParam() + ".csv";
  const auto rows = golden::read_file(path);
  ASSERT_FALSE(rows.empty());

  ostrel::Controller c;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const golden::Row &want = rows[r];
    if (want.action == "init") {
      c.initialize();
    } else {
      ASSERT_EQ(want.action, "step") << path << " row " << r;
      c.u.RotorSpeed = want.values[0];
      c.u.WindSpeed = want.values[1];
      c.step();
    }
    const golden::Row got = golden::snapshot(want.action, c.u, c.y, c.dw);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      ASSERT_TRUE(testing_bits::same(got.values[k], want.values[k]))
          << path << ", row " << r << " (" << want.action << "), " << golden::value_names()[k] << ": got "
          << testing_bits::describe(got.values[k]) << ", stored " << testing_bits::describe(want.values[k])
          << ".\nIf the change of behaviour is intended, regenerate the trajectories with " << kRegenerate
          << " and review the diff.";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTrajectory, ::testing::Values("operating_sweep", "overspeed", "faults"));

}  // namespace
