// A supervisor beside the control law: it watches the measurements and the
// law's commands every step and, on a trip, takes over the demands with a
// controlled shutdown: pitch towards feather at the pitch-rate limit, torque
// to zero at the torque-rate limit, both from the last demands sent. A
// tripped supervisor stays tripped for the rest of the run, through a
// snapshot and restore too. While nothing trips its demands are the law's
// commands, bit for bit.
//
//   ostrel::Supervisor s(ostrel::default_supervisor_limits(set));
//   for (;;) {  // every Period
//     const ostrel::StepResult r = controller.step(rpm, wind);
//     const ostrel::Commands d = s.supervise({rpm, wind, pitchDeg, true}, r.commands);
//     apply(d.pitchDeg, d.torqueNm);
//   }
//
// No allocation, no I/O: the supervisor is its limits and a small state.
#pragma once

#include <cstdint>

#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

// What tripped; 0 is none. The numbers are those a host logs.
enum class Trip : uint32_t {
  None = 0,
  Overspeed = 1,
  ReverseRotation = 2,
  StallUnderLoad = 3,
  MeasurementNotFinite = 4,
  PitchActuatorStuck = 5,
};
constexpr uint32_t kTripCodes = 6;  // None .. PitchActuatorStuck

// "overspeed", "reverse rotation", "stall under load", "measurement not
// finite", "pitch actuator stuck"; "none" for Trip::None, "unknown" for a
// code out of range.
const char *trip_name(Trip trip) noexcept;

// The trips' limits. A condition "for T s" trips on the step where it has
// held on round(T / period) consecutive steps (at least one).
struct SupervisorLimits {
  double period;  // s, one step

  // Rotor overspeed: above overspeedFactor x rated for overspeedTime, or
  // above instantOverspeedFactor x rated at once.
  double ratedRotorSpeedRpm;
  double overspeedFactor = 1.2;
  double overspeedTimeS = 0.5;
  double instantOverspeedFactor = 1.3;
  // true: both overspeed trips arm on the first step at or below
  // overspeedFactor x rated, so that a host whose turbine starts faster than
  // the law's rated speed (its own rated speed, say) is brought down by the
  // law instead of tripped at once; false: armed from the first step.
  bool armOverspeedOnceBelowLimit = true;

  // Reverse rotation: the rotor speed below zero, at once.

  // Stall under load: the rotor speed below stallSpeedFraction x the
  // minimum speed while the law's torque command is above
  // stallTorqueFraction x the torque ceiling, for stallTimeS.
  double minimumRotorSpeedRpm;
  double torqueCeilingNm;
  double stallSpeedFraction = 0.5;
  double stallTorqueFraction = 0.5;
  double stallTimeS = 2.0;

  // A measurement NaN or infinite for nonFiniteTimeS.
  double nonFiniteTimeS = 0.1;

  // Pitch actuator stuck: the measured pitch more than pitchMarginDeg from
  // the last pitch demand sent, for pitchStuckTimeS (only when the host
  // reports its pitch).
  double pitchMarginDeg = 5.0;
  double pitchStuckTimeS = 3.0;

  // The shutdown: pitch towards feather at the pitch rate, torque to zero at
  // the torque rate; below disconnectSpeedFraction x the minimum speed the
  // generator disconnects (torque 0 at once, and from then on), so that it
  // never holds a stopping rotor back into reverse rotation or motors it.
  double featherPitchDeg = 90.0;
  double pitchRateDegPerStep;  // the set's MaxPitchIncrement
  double torqueRateNmPerStep;  // the set's MaxTorqueRate
  double disconnectSpeedFraction = 0.5;
};

// The defaults for a parameter set: period = Period, rated speed = the
// highest SpeedRef_table value, minimum speed = SpeedSetpoint_table[0],
// torque ceiling = TorqueMax, rates = MaxPitchIncrement and MaxTorqueRate.
SupervisorLimits default_supervisor_limits(const ParameterSet &set) noexcept;

// What the supervisor watches in one step, as the law's inputs are given.
struct SupervisorMeasurements {
  double rotorSpeedRpm;
  double windSpeedMps;
  double pitchDeg;    // the host's measured collective pitch
  bool pitchMeasured;  // false: the host reports no pitch; pitchDeg is not read
};

// The supervisor's whole state, a small fixed-size record of values: what a
// snapshot saves and a restore takes back.
struct SupervisorState {
  uint32_t trip;           // Trip; None while running
  uint32_t tripStep;       // the step that tripped, counted from 1
  uint32_t steps;          // steps supervised so far (saturates)
  uint32_t hasDemands;     // 1 once demands were sent
  uint32_t overspeedArmed;   // 1 once the overspeed trips are armed
  uint32_t overspeedSteps;   // consecutive steps each condition has held
  uint32_t stallSteps;
  uint32_t nonFiniteSteps;
  uint32_t pitchStuckSteps;
  double pitchDemandDeg;   // the last demands sent
  double torqueDemandNm;
  double lastFiniteRotorSpeedRpm;  // what the law is given while a measurement is not finite
  double lastFiniteWindSpeedMps;
};

// The thresholds of a set of limits, computed once.
struct SupervisorThresholds {
  double overspeedRpm;
  double instantOverspeedRpm;
  double stallSpeedRpm;
  double stallTorqueNm;
  double disconnectSpeedRpm;
  uint32_t overspeedSteps;
  uint32_t stallSteps;
  uint32_t nonFiniteSteps;
  uint32_t pitchStuckSteps;
};

class Supervisor {
 public:
  explicit Supervisor(const SupervisorLimits &limits) noexcept;

  // The demands of this step: the law's commands while nothing trips, the
  // shutdown's from the step that trips on.
  Commands supervise(const SupervisorMeasurements &m, const Commands &law) noexcept;

  // Takes `demands` as the last ones sent without a check: a host that
  // starts the law at its operating point without a step.
  void begin_at(const Commands &demands) noexcept;

  // The law's inputs for this step: a measurement that is not finite is
  // replaced by the last finite one (0 before any), so that the law's filters
  // never take it in.
  double rotor_speed_for_law(double rotorSpeedRpm) const noexcept;
  double wind_speed_for_law(double windSpeedMps) const noexcept;

  bool tripped() const noexcept { return state_.trip != 0U; }
  Trip trip() const noexcept { return static_cast<Trip>(state_.trip); }
  // The step that tripped, counted from the first supervised step (1); 0 while running.
  uint32_t trip_step() const noexcept { return state_.tripStep; }
  Commands demands() const noexcept { return {state_.pitchDemandDeg, state_.torqueDemandNm}; }

  const SupervisorLimits &limits() const noexcept { return limits_; }
  const SupervisorThresholds &thresholds() const noexcept { return thresholds_; }

  // Back to running, with no demands sent.
  void reset() noexcept;
  const SupervisorState &state() const noexcept { return state_; }
  // Takes over a saved state: a tripped one stays tripped.
  void restore(const SupervisorState &s) noexcept;

 private:
  Trip check(const SupervisorMeasurements &m, const Commands &law) noexcept;
  Commands shutdown_step(double rotorSpeedRpm) const noexcept;

  SupervisorLimits limits_;
  SupervisorThresholds thresholds_;
  SupervisorState state_;
};

}  // namespace ostrel
