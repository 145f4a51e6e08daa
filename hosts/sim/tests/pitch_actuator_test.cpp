// The pitch actuator: a first-order lag until its rate limit bites.
#include <gtest/gtest.h>

#include "pitch_actuator.hpp"

namespace ostrel::sim {
namespace {

TEST(PitchActuator, LagRateBelowTheLimitAndLimitedAbove) {
  const PitchActuator actuator{0.2, 8.0};
  struct Case {
    double pitch, command, rate;
  } cases[] = {
      {5.0, 5.0, 0.0},     // on its command
      {5.0, 6.0, 5.0},     // 1 deg / 0.2 s
      {5.0, 4.0, -5.0},
      {5.0, 6.6, 8.0},     // 8 deg/s would be exceeded
      {5.0, 3.4, -8.0},
      {0.0, 70.0, 8.0},
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(actuator.rate(c.pitch, c.command), c.rate) << c.pitch << " -> " << c.command;
  }
}

}  // namespace
}  // namespace ostrel::sim
