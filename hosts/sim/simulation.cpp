/*
 * Runs the closed loop of turbine and controller at a fixed step and passes one Sample per step to
 * the sink. In each step the true rotor speed and wind go through the sensor lags to the
 * controller, its commands pass through the supervisor if there is one, and the resulting commands
 * drive the plant to the next state. The controller, supervisor, lags and plant state persist
 * between steps, so the order of calls within the loop matters.
 */
#include "simulation.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "ostrel/controller.hpp"
#include "ostrel/supervisor.hpp"
#include "plant.hpp"
#include "rotor.hpp"
#include "sensor.hpp"

namespace ostrel::sim {

double default_initial_rotor_speed(const Turbine &turbine, double wind) {
  // From lambda = omega R / v: with lambdaOpt = 8, wind 10 m/s and radius 100 m, omega is 0.8
  // rad/s, about 7.6 rpm, before clamping. The minimum speed must not exceed the rated one.
  const double optimal = rad_per_s_to_rpm(turbine.cp.lambdaOpt * wind / turbine.radius);
  return std::clamp(optimal, turbine.minimumRotorSpeedRpm, turbine.ratedRotorSpeedRpm);
}

std::size_t step_count(double duration) {
  // Rounds to the nearest step, so a quotient just below a whole number does not lose one.
  return static_cast<std::size_t>(std::llround(duration / controlPeriod));
}

void simulate(const Turbine &turbine, const WindSeries &wind, const SimulationSettings &settings,
              const std::function<void(const Sample &)> &sink) {
  const ostrel::ParameterSet &set = settings.parameters ? *settings.parameters : ostrel::builtin_parameters();
  auto controller = std::make_unique<ostrel::Controller>(set);
  std::optional<ostrel::Supervisor> supervisor;
  if (settings.supervised) supervisor.emplace(ostrel::default_supervisor_limits(set));
  SensorLag speedSensor(settings.speedSensorLag, controlPeriod);
  SensorLag windSensor(settings.windSensorLag, controlPeriod);
  PlantState state{rpm_to_rad_per_s(settings.initialRotorSpeedRpm), settings.initialPitchDeg};

  controller->initialize();
  if (settings.startAtOperatingPoint) {
    const ostrel::OperatingPointStart start = controller->start_at(
        {settings.initialRotorSpeedRpm, wind.at(0.0), settings.initialPitchDeg, 0.0});
    // The supervisor starts from the same pitch and torque as the controller, so this has to
    // follow start_at.
    if (supervisor) supervisor->begin_at({controller->outputs().PitchCmd, start.torqueNm});
  }
  const std::size_t steps = step_count(settings.duration);
  for (std::size_t n = 0; n < steps; ++n) {
    // Computed from n rather than summed, so rounding errors do not build up over a long run.
    const double time = static_cast<double>(n) * controlPeriod;
    const double v = wind.at(time);
    const double rpm = rad_per_s_to_rpm(state.omega);
    // Each call to measure advances its lag, so it must be made exactly once per step.
    const double measuredRpm = speedSensor.measure(rpm);
    const double measuredWind = windSensor.measure(v);
    const ostrel::StepResult step =
        supervisor ? controller->step(supervisor->rotor_speed_for_law(measuredRpm),
                                      supervisor->wind_speed_for_law(measuredWind))
                   : controller->step(measuredRpm, measuredWind);
    // The supervisor judges the measured speed and wind themselves, not the values it prepared for
    // the control law.
    const ostrel::Commands applied =
        supervisor ? supervisor->supervise({measuredRpm, measuredWind, state.pitchDeg, true}, step.commands)
                   : step.commands;
    const std::uint32_t trip = supervisor ? static_cast<std::uint32_t>(supervisor->trip()) : 0U;
    const Commands commands{applied.pitchDeg, applied.torqueNm};

    const Aerodynamics aero = aerodynamics(turbine, state.omega, v, state.pitchDeg);
    // Pairs the state at the start of the step with the commands just computed from it; the state
    // reached after the last step is not reported.
    sink(Sample{time, v, rpm, commands.pitchDeg, state.pitchDeg, commands.torque, aero.power,
                turbine.generatorEfficiency * commands.torque * state.omega, aero.tipSpeedRatio,
                aero.powerCoefficient, step.signals.limitRegion, step.signals.speedSetpointRpm,
                step.signals.speedReferenceRpm, trip});

    // Hands over the wind and torque already found for this instant along with the state they
    // belong to.
    state = advance_from(turbine, wind, time, controlPeriod, state, commands, StepStart{v, aero.torque});
  }
}

}  // namespace ostrel::sim
