/*
 * Maps an operating point of the rotor onto a fixed exponential formula and scales the result.
 * make_cp_surface runs the peak search once and keeps its outcome in a CpSurface, so later
 * power_coefficient calls need no search. At lambda = lambdaOpt and pitch = pitchOptDeg the
 * scaling returns cpMax.
 */
#include "power_coefficient.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::sim {

namespace {
constexpr double c1 = 0.5176;
constexpr double c2 = 116.0;
constexpr double c3 = 0.4;
constexpr double c4 = 5.0;
constexpr double c5 = 21.0;
constexpr double c6 = 0.0068;
constexpr double largestLambdaFactor = 2.5;
constexpr double taperLambda = 1.0;

// Golden-section search for the peak of the approximation over lambda at b = 0
// (it is unimodal there).
double raw_peak_lambda() {
  const double ratio = 0.5 * (3.0 - std::sqrt(5.0));
  double lo = 4.0;
  double hi = 14.0;
  for (int i = 0; i < 200; ++i) {
    // Each pass keeps about 0.618 of the bracket, so its initial width of 10 reaches rounding
    // level well before pass 200 and no tolerance is needed.
    const double a = lo + ratio * (hi - lo);
    const double b = hi - ratio * (hi - lo);
    if (raw_power_coefficient(a, 0.0) > raw_power_coefficient(b, 0.0)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return 0.5 * (lo + hi);
}
}  // namespace

double raw_power_coefficient(double lambda, double pitchDeg) {
  const double inverseLi = 1.0 / (lambda + 0.08 * pitchDeg) - 0.035 / (pitchDeg * pitchDeg * pitchDeg + 1.0);
  return c1 * (c2 * inverseLi - c3 * pitchDeg - c4) * std::exp(-c5 * inverseLi) + c6 * lambda;
}

CpSurface make_cp_surface(double lambdaOpt, double cpMax, double pitchOptDeg) {
  const double rawLambda = raw_peak_lambda();
  return CpSurface{lambdaOpt, cpMax, pitchOptDeg, rawLambda, raw_power_coefficient(rawLambda, 0.0)};
}

double power_coefficient(const CpSurface &s, double lambda, double pitchDeg) {
  if (!(lambda > 0.0)) return 0.0;  // rotor at rest or turning backwards: not modelled
  // The recursion goes one level deep, since taperLambda is not below itself; lambda = 0.25 gives
  // a quarter of the value at 1.
  if (lambda < taperLambda) return power_coefficient(s, taperLambda, pitchDeg) * (lambda / taperLambda);
  const double modelLambda = std::min(lambda, largestLambdaFactor * s.lambdaOpt) * (s.rawLambdaOpt / s.lambdaOpt);
  const double modelPitch = std::max(pitchDeg - s.pitchOptDeg, 0.0);
  return (s.cpMax / s.rawCpMax) * raw_power_coefficient(modelLambda, modelPitch);
}

}  // namespace ostrel::sim
