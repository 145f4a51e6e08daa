// Wind series: straight lines between points, ends held, steps at repeated
// times, and appended segments.
#include <gtest/gtest.h>

#include "wind_series.hpp"

namespace ostrel::sim {
namespace {

TEST(WindSeries, InterpolatesBetweenPointsAndHoldsTheEnds) {
  const WindSeries w({{10.0, 4.0}, {20.0, 8.0}, {30.0, 8.0}});
  struct Case {
    double time, speed;
  } cases[] = {{0.0, 4.0}, {10.0, 4.0}, {12.5, 5.0}, {20.0, 8.0}, {25.0, 8.0}, {30.0, 8.0}, {99.0, 8.0}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(w.at(c.time), c.speed) << c.time;
  // The search also works backwards in time.
  EXPECT_DOUBLE_EQ(w.at(15.0), 6.0);
  EXPECT_DOUBLE_EQ(w.at(11.0), 4.4);
}

TEST(WindSeries, StepsHoldEachSpeedFromItsTime) {
  const WindSeries w = step_wind({{0.0, 5.0}, {60.0, 6.0}, {120.0, 7.0}});
  EXPECT_DOUBLE_EQ(w.at(59.99), 5.0);
  EXPECT_DOUBLE_EQ(w.at(60.0), 6.0);
  EXPECT_DOUBLE_EQ(w.at(119.0), 6.0);
  EXPECT_DOUBLE_EQ(w.at(500.0), 7.0);
}

TEST(WindSeries, AppendedSegmentStartsAtTheEnd) {
  WindSeries w = ramp_wind(10.0, 20.0, 100.0);
  w.append(ramp_wind(5.0, 15.0, 10.0));
  EXPECT_DOUBLE_EQ(w.at(50.0), 15.0);
  EXPECT_DOUBLE_EQ(w.at(100.0), 5.0);  // a step at the joint
  EXPECT_DOUBLE_EQ(w.at(105.0), 10.0);
  EXPECT_DOUBLE_EQ(w.end_time(), 110.0);
}

TEST(WindSeries, RejectsEmptyAndDecreasingTimes) {
  EXPECT_THROW(WindSeries(std::vector<WindPoint>{}), std::invalid_argument);
  EXPECT_THROW(WindSeries({{1.0, 5.0}, {0.5, 5.0}}), std::invalid_argument);
}

}  // namespace
}  // namespace ostrel::sim
