/*
 * Advances rotor speed and pitch by one step from four Runge-Kutta slopes. advance works out the
 * wind and aerodynamic torque at the start and passes them to advance_from, which a caller that
 * has both can use directly. PlantState serves as state and as slope: in k1 to k4, omega holds an
 * acceleration and pitchDeg a rate.
 */
#include "plant.hpp"

#include <algorithm>

#include "rotor.hpp"

namespace ostrel::sim {

namespace {
PlantState derivative(const Turbine &turbine, const PitchActuator &actuator, double wind, const PlantState &s,
                      const Commands &c) {
  return PlantState{rotor_acceleration(turbine, s.omega, wind, s.pitchDeg, c.torque),
                    actuator.rate(s.pitchDeg, c.pitchDeg)};
}

PlantState offset(const PlantState &s, const PlantState &d, double h) {
  return PlantState{s.omega + h * d.omega, s.pitchDeg + h * d.pitchDeg};
}
}  // namespace

PlantState advance(const Turbine &turbine, const WindSeries &wind, double time, double h, const PlantState &s,
                   const Commands &c) {
  const double vStart = wind.at(time);
  return advance_from(turbine, wind, time, h, s, c,
                      StepStart{vStart, aerodynamics(turbine, s.omega, vStart, s.pitchDeg).torque});
}

PlantState advance_from(const Turbine &turbine, const WindSeries &wind, double time, double h, const PlantState &s,
                        const Commands &c, const StepStart &start) {
  const PitchActuator actuator{turbine.pitchTimeConstant, turbine.pitchRateLimit};
  const double vMiddle = wind.at(time + 0.5 * h);
  const double vEnd = wind.at(time + h);
  // The first slope reuses the given torque instead of evaluating the aerodynamics again, so start
  // must belong to this s and time.
  const PlantState k1{rotor_acceleration_under(turbine, s.omega, start.aeroTorque, c.torque),
                      actuator.rate(s.pitchDeg, c.pitchDeg)};
  const PlantState k2 = derivative(turbine, actuator, vMiddle, offset(s, k1, 0.5 * h), c);
  // Each trial state starts again from s, not from the previous trial state.
  const PlantState k3 = derivative(turbine, actuator, vMiddle, offset(s, k2, 0.5 * h), c);
  const PlantState k4 = derivative(turbine, actuator, vEnd, offset(s, k3, h), c);
  const double omega = s.omega + (h / 6.0) * (k1.omega + 2.0 * k2.omega + 2.0 * k3.omega + k4.omega);
  // Only the result is held at 0; the trial states inside the step may have a negative omega.
  return PlantState{std::max(omega, 0.0),  // a rotor braked to a stop stays at rest
                    s.pitchDeg + (h / 6.0) * (k1.pitchDeg + 2.0 * k2.pitchDeg + 2.0 * k3.pitchDeg + k4.pitchDeg)};
}

}  // namespace ostrel::sim
