// Where a call's single-precision time lies relative to the last step's, and
// the record-3 period check: thresholds half a period from the elapsed times
// 0 and 0.01 s, valid while a float still resolves half a period.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "call_timing.hpp"

namespace {

using ostrel::discon::CallTiming;

struct TimingCase {
  const char *name;
  double previous;  // s, stored as float as hosts do
  double current;
  CallTiming expected;
};

void PrintTo(const TimingCase &c, std::ostream *os) { *os << c.name; }

class DisconCallTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(DisconCallTiming, Classifies) {
  const TimingCase &c = GetParam();
  EXPECT_EQ(ostrel::discon::classify_call(static_cast<float>(c.previous), static_cast<float>(c.current)), c.expected);
}

const TimingCase kTimings[] = {
    {"same_time", 12.34, 12.34, CallTiming::Repeat},
    {"next_step", 12.34, 12.35, CallTiming::NextStep},
    {"just_under_half_a_period", 1.0, 1.0049, CallTiming::Repeat},
    {"just_over_half_a_period", 1.0, 1.0051, CallTiming::NextStep},
    {"just_under_one_and_a_half", 1.0, 1.0149, CallTiming::NextStep},
    {"just_over_one_and_a_half", 1.0, 1.0151, CallTiming::TooLate},
    {"step_missed", 1.0, 1.02, CallTiming::TooLate},
    {"small_jitter_back", 1.0, 0.9951, CallTiming::Repeat},
    {"went_back", 1.0, 0.99, CallTiming::WentBack},
    // at 3600 s a float resolves 2.4e-4 s: 0.01 s arrives as 0.009765625 or 0.010009765625
    {"an_hour_repeat", 3600.01, 3600.01, CallTiming::Repeat},
    {"an_hour_next_step", 3600.0 + 0.01 * 17, 3600.0 + 0.01 * 18, CallTiming::NextStep},
    {"an_hour_step_missed", 3600.0 + 0.01 * 17, 3600.0 + 0.01 * 19, CallTiming::TooLate},
    // below 65536 s the spacing (0.0039 s) is still under half a period
    {"nine_hours_next_step", 32768.0, 32768.01, CallTiming::NextStep},
    {"nine_hours_repeat", 32768.01, 32768.01, CallTiming::Repeat},
    {"beyond_65536_s", 65536.0, 65536.01, CallTiming::Unresolvable},
    {"negative_start", -0.02, -0.01, CallTiming::NextStep},
};

INSTANTIATE_TEST_SUITE_P(Times, DisconCallTiming, ::testing::ValuesIn(kTimings),
                         [](const ::testing::TestParamInfo<TimingCase> &p) { return std::string(p.param.name); });

TEST(DisconControlPeriod, AcceptsOneMicrosecondAroundTenMilliseconds) {
  EXPECT_TRUE(ostrel::discon::is_control_period(0.01f));
  EXPECT_TRUE(ostrel::discon::is_control_period(0.0100009f));
  EXPECT_TRUE(ostrel::discon::is_control_period(0.0099991f));
  EXPECT_FALSE(ostrel::discon::is_control_period(0.0100011f));
  EXPECT_FALSE(ostrel::discon::is_control_period(0.0099989f));
  EXPECT_FALSE(ostrel::discon::is_control_period(0.02f));
  EXPECT_FALSE(ostrel::discon::is_control_period(0.0f));
  EXPECT_FALSE(ostrel::discon::is_control_period(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(ostrel::discon::is_control_period(std::numeric_limits<float>::infinity()));
}

}  // namespace
