// Power-coefficient surface Cp(lambda, beta) of the simulated rotor.
//
// The widely published exponential approximation
//   Cp0(l, b) = c1 (c2 / li - c3 b - c4) exp(-c5 / li) + c6 l
//   1 / li    = 1 / (l + 0.08 b) - 0.035 / (b^3 + 1)
//   c1..c6    = 0.5176, 116, 0.4, 5, 21, 0.0068
// peaks near l = 8.1, b = 0 with Cp0 = 0.48. It is shifted and scaled so
// that its peak lies at the rotor's design point:
//   Cp(lambda, beta) = (CpMax / Cp0max) Cp0(lambda * l0opt / lambdaOpt, beta - betaOpt)
// with betaOpt = -1 degree (the controller's fine pitch). The approximation
// is singular at b = -1 and meaningless below 0, so the shifted pitch is
// clamped at 0; its exponent turns positive for very large tip-speed ratios,
// so the model tip-speed ratio is clamped at 2.5 times the optimum. At high
// pitch it keeps a finite Cp as lambda goes to 0, an infinite torque at
// standstill, so below lambda = 1 Cp falls linearly to 0 at lambda = 0 (a
// finite starting torque).
#pragma once

namespace ostrel::sim {

struct CpSurface {
  double lambdaOpt;      // design tip-speed ratio
  double cpMax;          // design peak power coefficient
  double pitchOptDeg;    // pitch at the peak, degrees
  double rawLambdaOpt;   // tip-speed ratio of the unshifted approximation's peak at b = 0
  double rawCpMax;       // the unshifted approximation's peak value
};

// The standard approximation itself, pitch in degrees.
double raw_power_coefficient(double lambda, double pitchDeg);

// Locates the peak of the standard approximation at zero pitch and builds the
// shifted and scaled surface around it.
CpSurface make_cp_surface(double lambdaOpt, double cpMax, double pitchOptDeg);

// Cp at a tip-speed ratio and a blade pitch (degrees); 0 for lambda <= 0.
double power_coefficient(const CpSurface &surface, double lambda, double pitchDeg);

}  // namespace ostrel::sim
