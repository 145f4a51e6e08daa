/*
 * Puts the simulated model into words, with the numbers taken from the Turbine it is given, so
 * that the text follows the values in use. model_description chooses between two texts: one for a
 * rotor read from a turbine file, which has a Cp table, and one for the built-in rotor, whose Cp
 * is a scaled formula. Both are single snprintf calls whose arguments match the conversions by
 * position, so a line added to the text needs its arguments at the same place in the list.
 */
#include "model_description.hpp"

#include <cstdio>


namespace ostrel::sim {

namespace {

// The rotor of a turbine file: its case's data in place of the built-in rotor's.
std::string own_rotor_description(const Turbine &t) {
  // Needs t.own to be set, which model_description tests before it calls.
  const OwnRotor &own = *t.own;
  // snprintf stops at the size of the buffer, so long names or paths from the turbine file would
  // cut the end of the text and not overrun it. Allow for this when adding lines.
  char text[4096];
  // The lowest tip-speed ratio of the table is passed four times: as the start of the range, as
  // the limit of the linear part, and twice in its formula. With a table from 2, a ratio of 1
  // gives Cp(2, beta) x 1 / 2, half the edge value. The front() and back() calls need both axes of
  // the table to be non-empty. The rate limit is passed twice, once for each sign.
  std::snprintf(
      text, sizeof text,
      "Model (the controller is linked in: one ostrel::Controller of the simulator's own, the same control law\n"
      "as libOstrel_win64, run once per %.2f s step), the rotor of %s (%s):\n"
      "  rotor      J dw/dt = Q_aero - Q_gen, J = %.6g kg m^2 on the shaft (hub + %d blades of %.6g kg m^2\n"
      "             + generator x %.6g^2, from %s)\n"
      "  aero       P_aero = 0.5 rho pi R^2 Cp(lambda, beta) v^3, Q_aero = P_aero / w, lambda = w R / v,\n"
      "             rho = %.6g kg/m^3, R = %.6g m (TipRad)\n"
      "  Cp         the table %s, %zu pitch angles (%.6g to %.6g deg)\n"
      "             x %zu tip-speed ratios (%.6g to %.6g), bilinear, edges held; below lambda = %.6g,\n"
      "             Cp = Cp(%.6g, beta) lambda / %.6g; peak %.6f at lambda = %.6g, beta = %.6g deg\n"
      "  pitch      d(beta)/dt = clamp((beta_cmd - beta) / %.2f s, -%.6g, +%.6g deg/s)\n"
      "  power      electrical = %.6g x TorqueCmd x w\n"
      "  sensors    the controller sees the rotor speed (rpm) and the hub wind speed (m/s), each through an\n"
      "             optional first-order lag (--speed-sensor-lag, --wind-sensor-lag; none by default)\n"
      "  steps      classical Runge-Kutta (RK4) on (w, beta) per %.2f s step, commands held over the step\n"
      "  start      rotor speed at the optimal tip-speed ratio of the first wind, within %.6g to %.6g rpm\n"
      "             (minimum and rated); pitch %.6g deg (the table's peak)\n"
      "  regions    1, 2, 3 as the controller reports them for each step\n",
      controlPeriod, own.name.c_str(), own.turbineFile.c_str(), t.inertia, own.blades, own.bladeInertia,
      own.gearboxRatio, own.elastodynFile.c_str(), t.airDensity, t.radius, own.performanceFile.c_str(),
      own.table.pitchDeg.size(), own.table.pitchDeg.front(), own.table.pitchDeg.back(),
      own.table.tipSpeedRatio.size(), own.table.tipSpeedRatio.front(), own.table.tipSpeedRatio.back(),
      own.table.tipSpeedRatio.front(), own.table.tipSpeedRatio.front(), own.table.tipSpeedRatio.front(),
      t.cp.cpMax, t.cp.lambdaOpt, t.cp.pitchOptDeg, t.pitchTimeConstant, t.pitchRateLimit, t.pitchRateLimit,
      t.generatorEfficiency, controlPeriod, t.minimumRotorSpeedRpm, t.ratedRotorSpeedRpm, t.finePitchDeg);
  return text;
}

}  // namespace

std::string model_description(const Turbine &t) {
  // A turbine without data of its own is the built-in rotor.
  if (t.own) return own_rotor_description(t);
  char text[4096];
  // The Cp lines show a formula stretched to a wanted peak. At lambda = lambdaOpt and beta =
  // pitchOptDeg its arguments become rawLambdaOpt and 0, Cp0 gives rawCpMax, and the factor cpMax
  // / rawCpMax turns that into cpMax. The raw and the scaled values alternate in the argument
  // list, so check each against its conversion after a change. The limit on lambda is computed
  // here as 2.5 lambdaOpt: an optimum of 9 prints 22.5.
  std::snprintf(
      text, sizeof text,
      "Model (the controller is linked in: one ostrel::Controller of the simulator's own, the same control law\n"
      "as libOstrel_win64, run once per %.2f s step):\n"
      "  rotor      J dw/dt = Q_aero - Q_gen, J = %.4g kg m^2, Q_gen = the controller's TorqueCmd (N m)\n"
      "  aero       P_aero = 0.5 rho pi R^2 Cp(lambda, beta) v^3, Q_aero = P_aero / w, lambda = w R / v,\n"
      "             rho = %.4g kg/m^3, R = %.2f m (from K = %.6g N m/rpm^2 of the controller's region-2\n"
      "             curve: K = 0.5 rho pi R^5 Cp_max / lambda_opt^3 (pi/30)^2)\n"
      "  Cp         Cp0(l, b) = 0.5176 (116/li - 0.4 b - 5) exp(-21/li) + 0.0068 l,\n"
      "             1/li = 1/(l + 0.08 b) - 0.035/(b^3 + 1); peak %.6f at l = %.4f, b = 0.\n"
      "             Cp(lambda, beta) = (%.2f / %.6f) Cp0(lambda %.4f / %.2f, max(beta - (%.0f), 0)):\n"
      "             peak Cp_max = %.2f at lambda_opt = %.2f, beta = %.0f deg; lambda limited to %.1f;\n"
      "             below lambda = 1, Cp = Cp(1, beta) lambda (a finite torque at standstill)\n"
      "  pitch      d(beta)/dt = clamp((beta_cmd - beta) / %.2f s, -%.1f, +%.1f deg/s)\n"
      "  power      electrical = %.2f x TorqueCmd x w (no generator losses)\n"
      "  sensors    the controller sees the rotor speed (rpm) and the hub wind speed (m/s), each through an\n"
      "             optional first-order lag (--speed-sensor-lag, --wind-sensor-lag; none by default)\n"
      "  steps      classical Runge-Kutta (RK4) on (w, beta) per %.2f s step, commands held over the step\n"
      "  start      rotor speed at the optimal tip-speed ratio of the first wind, within %.6g to %.6g rpm\n"
      "             (minimum and rated); pitch %.6g deg (fine pitch)\n"
      "  regions    1, 2, 3 as the controller reports them for each step\n",
      controlPeriod, t.inertia, t.airDensity, t.radius, t.torqueCurveGain, t.cp.rawCpMax, t.cp.rawLambdaOpt,
      t.cp.cpMax, t.cp.rawCpMax, t.cp.rawLambdaOpt, t.cp.lambdaOpt, t.cp.pitchOptDeg, t.cp.cpMax,
      t.cp.lambdaOpt, t.cp.pitchOptDeg, 2.5 * t.cp.lambdaOpt, t.pitchTimeConstant, t.pitchRateLimit,
      t.pitchRateLimit, t.generatorEfficiency, controlPeriod, t.minimumRotorSpeedRpm, t.ratedRotorSpeedRpm,
      t.finePitchDeg);
  // The return type makes a std::string copy of the local buffer, so nothing refers to it
  // afterwards.
  return text;
}

}  // namespace ostrel::sim
