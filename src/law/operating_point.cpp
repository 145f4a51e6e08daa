// The start from a host's operating point. Only the law's own state fields
// are written, those a host of the law may write: the pitch command (the
// pitch loop's integrator), the notch and wind-filter states, and the torque
// loop's states and command.
//
// The filters start at rest for the first inputs, from their own coefficients
// one binary64 operation at a time. Steps at that constant input leave them
// there: the filtered wind equals the input bit for bit (the low-pass has unit
// gain exactly), and the filtered rotor speed equals the input times the notch
// cascade's gain at zero frequency, 1 + 1.38e-11, to within 1e-13 of the input
// (the rounding of the rest states, each divided by a small difference
// 1 - c1 + c2).
#include <cmath>

#include "ostrel/controller.hpp"
#include "ostrel/operating_point.hpp"
#include "guard/floating_point_environment.hpp"
#include "parameters/builtin_set.hpp"

namespace ostrel {

namespace {

// A section s(z) = g (1 + m z^-1 + z^-2) / (1 - c1 z^-1 + c2 z^-2) at rest
// under the input x: its intermediate value w = c1 w + g x - c2 w, that is
// w = (g x) / ((1 - c1) + c2).
double section_rest_state(const LawScalars &k, double input, double c1, double c2) {
  return (k.NotchGain * input) / ((1.0 - c1) + c2);
}

// The section's output at rest, as the law forms it with both states and the
// new value equal to w: ((m w) + w) + w.
double section_rest_output(const LawScalars &k, double w) { return ((k.NotchMiddle * w) + w) + w; }

}  // namespace

FilterRestStates filter_rest_states(const ParameterSet &set, double rotorSpeedRpm, double windSpeedMps) noexcept {
  const LawScalars &k = set.scalars;
  FilterRestStates s;
  s.notchA = section_rest_state(k, rotorSpeedRpm, k.SectionA1, k.SectionA2);
  s.notchB = section_rest_state(k, section_rest_output(k, s.notchA), k.SectionB1, k.SectionB2);
  // W = p W + w at rest: W = w / (1 - p)
  s.windFilter = windSpeedMps / (1.0 - k.WindPole);
  return s;
}

FilterRestStates filter_rest_states(double rotorSpeedRpm, double windSpeedMps) noexcept {
  return filter_rest_states(parameters::kBuiltinSet, rotorSpeedRpm, windSpeedMps);
}

OperatingPointStart Controller::start_at(const OperatingPoint &p) noexcept {
  const FloatingPointEnvironmentGuard ieee;
  const FilterRestStates rest = filter_rest_states(set_, p.rotorSpeedRpm, p.windSpeedMps);
  dw_.NotchA_states[0] = rest.notchA;
  dw_.NotchA_states[1] = rest.notchA;
  dw_.NotchB_states[0] = rest.notchB;
  dw_.NotchB_states[1] = rest.notchB;
  dw_.WindFilter_state = rest.windFilter;
  y_.PitchCmd = p.pitchDeg;

  // The law's step at the operating point, on a copy: its torque limits and
  // filtered signals there. They do not depend on the torque states, which
  // are set afterwards.
  Controller probe(set_);
  probe.restore(snapshot());
  OperatingPointStart start;
  start.signals = probe.step_unguarded(p.rotorSpeedRpm, p.windSpeedMps).signals;
  start.torqueMeasured = std::fpclassify(p.torqueNm) != FP_ZERO;
  start.torqueNm = start.torqueMeasured ? p.torqueNm : start.signals.torqueLowerLimitNm;

  // The torque loop as if it had held that torque at zero speed error: the PI
  // state its update gives for that output, as initialization does.
  dw_.TorqueOut = start.torqueNm;
  dw_.TorqueCandidate = start.torqueNm;
  dw_.TorquePI_state = set_.scalars.TorqueOutputWeight * start.torqueNm;
  dw_.TorqueRate_state = start.torqueNm;
  y_.TorqueCmd = start.torqueNm;
  return start;
}

}  // namespace ostrel
