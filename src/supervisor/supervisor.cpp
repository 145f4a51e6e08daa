// The supervisor's checks and its shutdown. Each threshold is one binary64
// product, computed once; each step compares and counts.
#include "ostrel/supervisor.hpp"

#include <cmath>

namespace ostrel {

namespace {

// The counters stop here instead of wrapping to 0, which would make a long-held condition look
// new.
constexpr uint32_t kMostSteps = UINT32_MAX;

// round(duration / period) steps, at least one.
uint32_t steps_for(double durationS, double periodS) {
  const double steps = durationS / periodS;
  // Written as a negation so that a NaN quotient also gives 1 step, like 0.4 or a negative one. A
  // quotient of 2.6 becomes 3.1 and is cut to 3.
  if (!(steps >= 1.0)) {
    return 1U;
  }
  // Converting a double beyond the range of uint32_t is undefined; an infinite quotient, from a
  // period of zero, ends here too.
  if (!(steps < static_cast<double>(kMostSteps))) {
    return kMostSteps;
  }
  return static_cast<uint32_t>(steps + 0.5);
}

// Counts steps in a row: a single step on which the condition fails puts the timer back to 0.
uint32_t count(bool holds, uint32_t steps) {
  if (!holds) {
    return 0U;
  }
  return steps < kMostSteps ? steps + 1U : steps;
}

// One step from `value` towards `target`, no further than `target`.
double towards(double value, double target, double rate) {
  // With a rate of 0.1 and a target of 90, 89.95 goes to 90, not 90.05. A value already at its
  // target is returned as it is.
  if (value < target) {
    const double next = value + rate;
    return next > target ? target : next;
  }
  if (value > target) {
    const double next = value - rate;
    return next < target ? target : next;
  }
  return value;
}

SupervisorThresholds thresholds_of(const SupervisorLimits &l) {
  SupervisorThresholds t{};
  t.overspeedRpm = l.overspeedFactor * l.ratedRotorSpeedRpm;
  t.instantOverspeedRpm = l.instantOverspeedFactor * l.ratedRotorSpeedRpm;
  t.stallSpeedRpm = l.stallSpeedFraction * l.minimumRotorSpeedRpm;
  t.stallTorqueNm = l.stallTorqueFraction * l.torqueCeilingNm;
  t.disconnectSpeedRpm = l.disconnectSpeedFraction * l.minimumRotorSpeedRpm;
  t.overspeedSteps = steps_for(l.overspeedTimeS, l.period);
  t.stallSteps = steps_for(l.stallTimeS, l.period);
  t.nonFiniteSteps = steps_for(l.nonFiniteTimeS, l.period);
  t.pitchStuckSteps = steps_for(l.pitchStuckTimeS, l.period);
  return t;
}

}  // namespace

const char *trip_name(Trip trip) noexcept {
  switch (trip) {
    case Trip::None:
      return "none";
    case Trip::Overspeed:
      return "overspeed";
    case Trip::ReverseRotation:
      return "reverse rotation";
    case Trip::StallUnderLoad:
      return "stall under load";
    case Trip::MeasurementNotFinite:
      return "measurement not finite";
    case Trip::PitchActuatorStuck:
      return "pitch actuator stuck";
  }
  return "unknown";
}

// The thresholds are computed from the argument, not from limits_, so they do not depend on the
// order of the members.
Supervisor::Supervisor(const SupervisorLimits &limits) noexcept
    : limits_(limits), thresholds_(thresholds_of(limits)), state_{} {}

// Drops a trip along with the timers and the arming; supervise itself does not clear a trip.
void Supervisor::reset() noexcept { state_ = SupervisorState{}; }

void Supervisor::restore(const SupervisorState &s) noexcept { state_ = s; }

// Records the demands as sent. hasDemands enables the stuck-pitch check, and tells a trip that it
// has demands to ramp from.
void Supervisor::begin_at(const Commands &demands) noexcept {
  state_.pitchDemandDeg = demands.pitchDeg;
  state_.torqueDemandNm = demands.torqueNm;
  state_.hasDemands = 1U;
}

// The law steps before supervise stores this step's values, so the fallback comes from an earlier
// step.
double Supervisor::rotor_speed_for_law(double rotorSpeedRpm) const noexcept {
  return std::isfinite(rotorSpeedRpm) ? rotorSpeedRpm : state_.lastFiniteRotorSpeedRpm;
}

double Supervisor::wind_speed_for_law(double windSpeedMps) const noexcept {
  return std::isfinite(windSpeedMps) ? windSpeedMps : state_.lastFiniteWindSpeedMps;
}

Commands Supervisor::supervise(const SupervisorMeasurements &m, const Commands &law) noexcept {
  // Counted before the check, so a trip on the very first step has tripStep 1.
  state_.steps = count(true, state_.steps);
  // Once tripped, no check runs: the first cause and its step stay, and the timers stand still.
  if (state_.trip == 0U) {
    const Trip t = check(m, law);
    if (t != Trip::None) {
      state_.trip = static_cast<uint32_t>(t);
      state_.tripStep = state_.steps;
      if (state_.hasDemands == 0U) {
        begin_at(law);  // nothing sent yet: the shutdown starts from the law's first commands
      }
    }
  }
  if (std::isfinite(m.rotorSpeedRpm)) {
    state_.lastFiniteRotorSpeedRpm = m.rotorSpeedRpm;
  }
  if (std::isfinite(m.windSpeedMps)) {
    state_.lastFiniteWindSpeedMps = m.windSpeedMps;
  }
  // The tripping step already sends the first ramp step. begin_at then stores what was sent, and
  // the next shutdown step continues from there.
  const Commands demands = state_.trip == 0U ? law : shutdown_step(m.rotorSpeedRpm);
  begin_at(demands);
  return demands;
}

// The first condition that trips this step, in this order.
Trip Supervisor::check(const SupervisorMeasurements &m, const Commands &law) noexcept {
  const SupervisorThresholds &t = thresholds_;
  const double rpm = m.rotorSpeedRpm;
  const bool speedFinite = std::isfinite(rpm);
  const bool finite = speedFinite && std::isfinite(m.windSpeedMps) && (!m.pitchMeasured || std::isfinite(m.pitchDeg));

  // Arming lasts once set. A speed exactly at the threshold arms, a NaN does not.
  if (!limits_.armOverspeedOnceBelowLimit || (speedFinite && !(rpm > t.overspeedRpm))) {
    state_.overspeedArmed = 1U;
  }
  const bool armed = state_.overspeedArmed != 0U;
  // All the timers advance before the first return, so an earlier condition in the order does not
  // hold back a later one's count.
  state_.nonFiniteSteps = count(!finite, state_.nonFiniteSteps);
  state_.overspeedSteps = count(armed && speedFinite && rpm > t.overspeedRpm, state_.overspeedSteps);
  state_.stallSteps = count(speedFinite && rpm < t.stallSpeedRpm && law.torqueNm > t.stallTorqueNm, state_.stallSteps);
  // Compares with the demand of the step before, as this step's is stored after the check. A NaN
  // pitch compares false here and counts as not finite instead.
  const bool pitchOff = m.pitchMeasured && state_.hasDemands != 0U &&
                        std::fabs(m.pitchDeg - state_.pitchDemandDeg) > limits_.pitchMarginDeg;
  state_.pitchStuckSteps = count(pitchOff, state_.pitchStuckSteps);

  if (state_.nonFiniteSteps >= t.nonFiniteSteps) {
    return Trip::MeasurementNotFinite;
  }
  // -0.0 < 0.0 is false, so a negative zero is not taken for reverse rotation.
  if (speedFinite && rpm < 0.0) {
    return Trip::ReverseRotation;
  }
  if ((armed && speedFinite && rpm > t.instantOverspeedRpm) || state_.overspeedSteps >= t.overspeedSteps) {
    return Trip::Overspeed;
  }
  if (state_.stallSteps >= t.stallSteps) {
    return Trip::StallUnderLoad;
  }
  if (state_.pitchStuckSteps >= t.pitchStuckSteps) {
    return Trip::PitchActuatorStuck;
  }
  return Trip::None;
}

Commands Supervisor::shutdown_step(double rotorSpeedRpm) const noexcept {
  const double pitch = towards(state_.pitchDemandDeg, limits_.featherPitchDeg, limits_.pitchRateDegPerStep);
  // A NaN speed compares false and stays on the ramp. After a disconnect the stored torque demand
  // is 0, so the ramp branch keeps it at 0 if the rotor speeds up again.
  if (rotorSpeedRpm < thresholds_.disconnectSpeedRpm) {
    return {pitch, 0.0};
  }
  return {pitch, towards(state_.torqueDemandNm, 0.0, limits_.torqueRateNmPerStep)};
}

SupervisorLimits default_supervisor_limits(const ParameterSet &set) noexcept {
  // The limits not assigned below keep the defaults of SupervisorLimits.
  SupervisorLimits l{};
  l.period = set.scalars.Period;
  double rated = set.tables.SpeedRef_table[0];
  // The rated speed is the highest used entry of the table, wherever it stands; the second bound
  // keeps i inside the array.
  for (uint32_t i = 1; i < set.SpeedRef_points && i < kSpeedRefPoints; ++i) {
    rated = set.tables.SpeedRef_table[i] > rated ? set.tables.SpeedRef_table[i] : rated;
  }
  l.ratedRotorSpeedRpm = rated;
  l.minimumRotorSpeedRpm = set.tables.SpeedSetpoint_table[0];
  l.torqueCeilingNm = set.scalars.TorqueMax;
  l.pitchRateDegPerStep = set.scalars.MaxPitchIncrement;
  l.torqueRateNmPerStep = set.scalars.MaxTorqueRate;
  return l;
}

}  // namespace ostrel
