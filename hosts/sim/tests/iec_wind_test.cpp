// Load-case wind conditions: the class table, sigma_1 of both turbulence
// models, the gust speeds and shapes, and the uniform wind file that carries
// a condition to another host unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "hub_wind_writer.hpp"
#include "iec_wind.hpp"
#include "scenario.hpp"
#include "wind_file.hpp"

namespace ostrel::sim {
namespace {

// Stricter than ==: 0.0 and -0.0 differ here, and a NaN equals a NaN with the same bits. Used
// where a value must come through unchanged, not merely close.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TurbineClassTable, ReferenceSpeedsAndIntensities) {
  struct Row {
    const char *windClass, *category;
    double vRef, vAve, iRef;
  };
  for (const Row &r : {Row{"I", "A+", 50.0, 10.0, 0.18}, Row{"II", "A", 42.5, 8.5, 0.16},
                       Row{"III", "B", 37.5, 7.5, 0.14}, Row{"I", "C", 50.0, 10.0, 0.12}}) {
    const TurbineClass t = turbine_class(r.windClass, r.category);
    EXPECT_EQ(t.referenceSpeed, r.vRef) << r.windClass;
    EXPECT_EQ(t.annualMeanSpeed, r.vAve) << r.windClass;
    EXPECT_EQ(t.turbulenceIntensity, r.iRef) << r.category;
  }
  // An unknown class or category must throw rather than fall back to a default.
  EXPECT_THROW(turbine_class("IV", "A"), std::invalid_argument);
  EXPECT_THROW(turbine_class("I", "D"), std::invalid_argument);
}

// Hand-computed values (class IB: V_ave 10 m/s, I_ref 0.14; hub 150 m).
TEST(TurbulenceModels, SigmaOverHubSpeed) {
  const TurbineClass ib = turbine_class("I", "B");
  struct Row {
    double speed, ntm, etm;
  };
  // At 12 m/s the normal model's factor is 0.75 x 12 + 5.6 = 14.6. The extreme model's is 0.072 x
  // (10 / 2 + 3) x (12 / 2 - 4) + 10 = 11.152. At 4 m/s the last bracket is -2, so the term is
  // subtracted.
  for (const Row &r : {Row{12.0, 0.14 * 14.6, 0.28 * 11.152}, Row{4.0, 0.14 * 8.6, 0.28 * (10.0 - 0.072 * 8.0 * 2.0)},
                       Row{25.0, 0.14 * 24.35, 0.28 * (0.072 * 8.0 * 8.5 + 10.0)}}) {
    EXPECT_NEAR(ntm_sigma(ib, r.speed), r.ntm, 1e-12) << r.speed;
    EXPECT_NEAR(etm_sigma(ib, r.speed), r.etm, 1e-12) << r.speed;
  }
  // The scale is 0.7 times the hub height up to 60 m and stays at 42 m above: 150 m gives 42, 50 m
  // gives 35.
  EXPECT_EQ(turbulence_scale_parameter(150.0), 42.0);
  EXPECT_NEAR(turbulence_scale_parameter(50.0), 35.0, 1e-12);
}

TEST(ExtremeOperatingGust, SmallerOfTheExtremeAndTheTurbulenceBounds) {
  // The two speeds make a different bound the smaller one. At 12 m/s the extreme bound is 1.35 x
  // 44 = 59.4 m/s against about 4.29; at 54 m/s it is 2.7 m/s against about 13.5 from turbulence.
  const TurbineClass ib = turbine_class("I", "B");
  // At 12 m/s the turbulence bound: 3.3 x 2.044 / (1 + 0.1 x 240 / 42).
  EXPECT_NEAR(eog_gust_speed(ib, 12.0, 240.0, 150.0), 3.3 * 2.044 / (1.0 + 24.0 / 42.0), 1e-12);
  // Close to V_e1 = 56 m/s the extreme bound: 1.35 x (56 - 54).
  EXPECT_NEAR(eog_gust_speed(ib, 54.0, 240.0, 150.0), 1.35 * 2.0, 1e-12);
}

TEST(ExtremeOperatingGust, DipsRisesAndReturnsToTheHubWind) {
  const HubWind w = eog_wind(12.0, 4.0, 30.0);
  EXPECT_TRUE(same_bits(w.speed.at(0.0), 12.0));
  EXPECT_TRUE(same_bits(w.speed.at(30.0), 12.0));
  EXPECT_TRUE(same_bits(w.speed.at(30.0 + eogDuration), 12.0));
  EXPECT_TRUE(same_bits(w.speed.at(100.0), 12.0));
  double low = 12.0, high = 12.0;
  // The steps gather rounding in t, but the peak is flat, so missing its centre slightly changes
  // the maximum far less than the tolerance. The dip is compared with a rounded factor and gets a
  // wider one.
  for (double t = 30.0; t < 41.0; t += 0.01) {
    low = std::fmin(low, w.speed.at(t));
    high = std::fmax(high, w.speed.at(t));
  }
  // The shape sin(3x)(1 - cos(2x)) is -2 in the middle (a rise of 0.74
  // V_gust) and about 0.725 at its peaks either side (dips of 0.268 V_gust).
  EXPECT_NEAR(w.speed.at(30.0 + 0.5 * eogDuration), 12.0 + 0.74 * 4.0, 1e-12);
  EXPECT_NEAR(high, 12.0 + 0.74 * 4.0, 1e-12);
  EXPECT_NEAR(12.0 - low, 0.268 * 4.0, 0.005);
  EXPECT_TRUE(same_bits(w.direction.at(35.0), 0.0));
}

TEST(ExtremeCoherentGust, RisesBy15MetresPerSecondAndTurns) {
  // The rise takes 10 s from the start at 20 s, so 25 s is halfway: 10 + 7.5 = 17.5 m/s and half
  // of 72 degrees. The turn is 720 / V degrees, held at 180 below 4 m/s.
  const HubWind w = ecd_wind(10.0, 20.0);
  EXPECT_TRUE(same_bits(w.speed.at(19.0), 10.0));
  EXPECT_TRUE(same_bits(w.speed.at(30.0), 25.0));
  EXPECT_TRUE(same_bits(w.speed.at(90.0), 25.0));
  EXPECT_NEAR(w.speed.at(25.0), 17.5, 1e-12);
  EXPECT_TRUE(same_bits(w.direction.at(30.0), 72.0));
  EXPECT_NEAR(w.direction.at(25.0), 36.0, 1e-12);
  EXPECT_EQ(ecd_direction_change(3.0), 180.0);
  EXPECT_EQ(ecd_direction_change(4.0), 180.0);
  EXPECT_EQ(ecd_direction_change(12.0), 60.0);
}

TEST(ConditionOption, BadNamesSpeedsAndClassesNameTheOption) {
  struct Case {
    const char *condition, *windClass, *category, *message;
  };
  for (const Case &c : {Case{"ntm", "I", "B", "NAME:SPEED"}, Case{"gale:12", "I", "B", "unknown condition 'gale'"},
                        Case{"ntm:0", "I", "B", "not a positive number"}, Case{"eog:x", "I", "B", "\"x\""},
                        Case{"ntm:12", "IV", "B", "wind class 'IV'"}, Case{"etm:12", "I", "D", "category 'D'"}}) {
    WindChoice choice;
    choice.condition = c.condition;
    choice.windClass = c.windClass;
    choice.turbulenceCategory = c.category;
    // Set for every case, so that a missing diameter is not what the gust case complains about.
    choice.rotorDiameter = 240.0;
    try {
      make_scenario(choice);
      // Reached only if nothing was thrown. An exception of another type leaves the test body and
      // fails it as well.
      ADD_FAILURE() << c.condition << " was accepted";
    } catch (const ScenarioError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The file read back gives the generated series bit for bit at every point.
TEST(HubHeightWindFile, CarriesEveryConditionUnchanged) {
  for (const char *condition : {"steady:8", "ntm:12", "etm:18", "eog:11", "ecd:10"}) {
    WindChoice choice;
    choice.condition = condition;
    choice.rotorDiameter = 240.0;
    choice.duration = 90.0;
    choice.seed = 7;
    const Scenario scenario = make_scenario(choice);
    const std::string path = ::testing::TempDir() + "condition.hh";
    write_hub_height_wind(path, scenario);
    const WindSeries back = read_wind_file(path, WindFileFormat::HubHeight);
    for (const WindPoint &p : scenario.wind.points()) {
      // The series may have points after the requested 90 s; only the requested span is compared.
      // Its end is checked separately below, since no point needs to lie exactly there.
      if (p.time > 90.0) break;
      ASSERT_TRUE(same_bits(back.at(p.time), scenario.wind.at(p.time))) << condition << " at " << p.time;
    }
    EXPECT_TRUE(same_bits(back.at(90.0), scenario.wind.at(90.0))) << condition;
    std::remove(path.c_str());
  }
}

TEST(HubHeightWindFile, AStepBecomesAMillisecondRamp) {
  WindChoice choice;
  choice.steps = "0:5,10:8";
  choice.duration = 20.0;
  const std::string path = ::testing::TempDir() + "steps.hh";
  write_hub_height_wind(path, make_scenario(choice));
  const WindSeries back = read_wind_file(path, WindFileFormat::HubHeight);
  // The ramp ends at the step's time: the old speed still holds one ramp length before 10 s, and
  // the new one is reached at 10 s itself.
  EXPECT_EQ(back.at(10.0 - fileStepRamp), 5.0);
  EXPECT_EQ(back.at(10.0), 8.0);
  EXPECT_EQ(back.at(20.0), 8.0);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace ostrel::sim
