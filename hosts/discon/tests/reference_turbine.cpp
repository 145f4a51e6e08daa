#include "reference_turbine.hpp"

#include <gtest/gtest.h>

namespace ostrel::discon::testing {

namespace {
float at(const std::vector<float> &swap, int number) { return swap[static_cast<std::size_t>(number - 1)]; }

void expect_record(const CallResult &r, int number, float expected, const std::string &where) {
  EXPECT_TRUE(same_bits(at(r.after, number), expected))
      << where << ": record " << number << " is " << at(r.after, number) << ", expected " << expected;
}
}  // namespace

// The host start written out here from the law's filter equations at rest:
//   section intermediate value w = (g x) / ((1 - c1) + c2), output ((m w) + w) + w,
//   wind state W = w / (1 - p);
// the pitch command the measured pitch, the torque states the measured torque
// or the law's lower torque limit at the first measurements (from a step of
// a copy, whose signals it returns), the PI state TorqueOutputWeight times
// that torque.
ostrel::StepSignals ReferenceTurbine::start_at(double rpm, double wind) {
  const ostrel::LawScalars &law = controller_.parameters().scalars;
  const double g = law.NotchGain;
  const double m = law.NotchMiddle;
  const double a = (g * rpm) / ((1.0 - law.SectionA1) + law.SectionA2);
  const double yA = ((m * a) + a) + a;
  const double b = (g * yA) / ((1.0 - law.SectionB1) + law.SectionB2);
  Ostrel_States &dw = controller_.states();
  dw.NotchA_states[0] = a;
  dw.NotchA_states[1] = a;
  dw.NotchB_states[0] = b;
  dw.NotchB_states[1] = b;
  dw.WindFilter_state = wind / (1.0 - law.WindPole);
  const double pitchRad = static_cast<double>(firstPitchRad_);
  controller_.outputs().PitchCmd = ((pitchRad + pitchRad) + pitchRad) / 3.0 / (ostrel::kPi / 180.0);

  ostrel::Controller copy;
  copy.restore(controller_.snapshot());
  const ostrel::StepSignals atThePoint = copy.step(rpm, wind).signals;
  double torque = static_cast<double>(firstTorque_) * ratio_;
  if (!(firstTorque_ < 0.0f) && !(firstTorque_ > 0.0f)) {  // none measured
    torque = atThePoint.torqueLowerLimitNm;
  }
  dw.TorqueOut = torque;
  dw.TorqueCandidate = torque;
  dw.TorquePI_state = law.TorqueOutputWeight * torque;
  dw.TorqueRate_state = torque;
  controller_.outputs().TorqueCmd = torque;
  return atThePoint;
}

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
    EXPECT_TRUE(same_bits(r.after[i], r.before[i])) << where << ": record " << i + 1 << " written";
  }
}

void expect_fatal(const CallResult &r, const std::vector<std::string> &fragments, const std::string &where) {
  EXPECT_EQ(r.fail, -1) << where << ": " << r.message;
  EXPECT_EQ(r.message.rfind("Ostrel: ", 0), 0U) << where << ": " << r.message;
  for (const std::string &fragment : fragments) {
    EXPECT_NE(r.message.find(fragment), std::string::npos) << where << ": '" << fragment << "' missing in "
                                                           << r.message;
  }
  expect_no_record_written(r, where);
}

void expect_good_step(HostEmulator &host, ReferenceTurbine &reference, int k, const std::string &where) {
  const Measurements m = turbine_run(k, 0.0, 1.0);
  host.set_measurements(m);
  const CallResult r = host.call(k == 0 ? 0 : 1);
  reference.step(m);
  ASSERT_GE(r.fail, 0) << where << ": " << r.message;
  expect_outputs(r, reference.demands(), where);
}

}  // namespace ostrel::discon::testing
