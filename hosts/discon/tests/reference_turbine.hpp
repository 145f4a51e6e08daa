// The expected side of every comparison: an ostrel::Controller of the core,
// stepped with the measurements converted as the adapter must convert them,
// and the demand records it must produce, rounded to float32.
#pragma once

#include <string>
#include <vector>

#include "host_emulator.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/pi.hpp"

namespace ostrel::discon::testing {


struct Demands {
  float pitch;   // rad, records 42 to 45
  float torque;  // N m, record 47
};

// How the adapter's first call starts the controller (its StartMode setting).
enum class StartMode { Host, Rest };

class ReferenceTurbine {
 public:
  // generatorSource: the rotor speed is record 20 divided by the ratio.
  explicit ReferenceTurbine(double gearboxRatio = 1.0, bool generatorSource = false, StartMode start = StartMode::Host)
      : ratio_(gearboxRatio), generatorSource_(generatorSource), start_(start) {
    controller_.initialize();
  }
  // The same on another parameter set.
  ReferenceTurbine(const ostrel::ParameterSet &set, double gearboxRatio, bool generatorSource, StartMode start)
      : controller_(set), ratio_(gearboxRatio), generatorSource_(generatorSource), start_(start) {
    controller_.initialize();
  }
  ReferenceTurbine(const ReferenceTurbine &) = delete;
  ReferenceTurbine &operator=(const ReferenceTurbine &) = delete;

  // The first call: a host start (pitch and generator torque as the host
  // measures them at that call, 0 by default) or a step from rest; then steps.
  // Returns the signals the call reports: of the step, or of the law's step
  // at the host's operating point, which a host start takes its torque from.
  ostrel::StepSignals step(const Measurements &m) {
    const double omega = generatorSource_ ? static_cast<double>(m.generatorSpeed) / ratio_
                                          : static_cast<double>(m.rotorSpeed);
    const double rpm = omega * (30.0 / ostrel::kPi);
    const double wind = static_cast<double>(m.hubWindSpeed);
    const bool hostStart = !started_ && start_ == StartMode::Host;
    started_ = true;
    return hostStart ? start_at(rpm, wind) : controller_.step(rpm, wind).signals;
  }
  void set_first_call_pitch(float pitchRad) { firstPitchRad_ = pitchRad; }
  void set_first_call_generator_torque(float torque) { firstTorque_ = torque; }

  Demands demands() const {
    return {static_cast<float>(controller_.outputs().PitchCmd * (ostrel::kPi / 180.0)),
            static_cast<float>(controller_.outputs().TorqueCmd / ratio_)};
  }

  const ostrel::Controller &controller() const { return controller_; }

  // Carries on from another reference's state, on this one's set: a
  // checkpoint of one law restored into another.
  void take_state_of(const ReferenceTurbine &other) {
    controller_.restore(other.controller_.snapshot());
    started_ = other.started_;
  }

 private:
  ostrel::Controller controller_;
  ostrel::StepSignals start_at(double rpm, double wind);

  double ratio_;
  bool generatorSource_;
  StartMode start_;
  bool started_ = false;
  float firstPitchRad_ = 0.0f;
  float firstTorque_ = 0.0f;
};

// Checks every record the adapter writes against the expected demands and
// the fixed values; the message names `where`.
void expect_outputs(const CallResult &r, const Demands &expected, const std::string &where);

// Checks that a call changed no record at all.
void expect_no_record_written(const CallResult &r, const std::string &where);

// Checks a refused call: status -1, a message that starts with "Ostrel: " and
// holds every fragment, no record written.
void expect_fatal(const CallResult &r, const std::vector<std::string> &fragments, const std::string &where);

// Step k of turbine_run (from time 0, ratio 1) through the host, with status 0
// for k = 0 and 1 after, and through the reference: a good call whose records
// hold the reference's demands; the message names `where`.
void expect_good_step(HostEmulator &host, ReferenceTurbine &reference, int k, const std::string &where);

}  // namespace ostrel::discon::testing
