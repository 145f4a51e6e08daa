#include "law.hpp"

#include "conditioning.hpp"
#include "pitch.hpp"
#include "spline_preparation.hpp"
#include "torque.hpp"

namespace ostrel {

namespace {
constexpr double kInitialWindFilterState = 10.0;
constexpr double kInitialTorque = 13306168.624807244;     // half the torque ceiling, N m
constexpr double kInitialTorquePIState = -399.1850587442173;  // -2.9999999999999997e-05 * kInitialTorque
constexpr double kInitialTorqueRate = 1500000.0;          // N m
}  // namespace

void initialize(Ostrel_States &dw) {
  prepare_splines(dw);
  dw.WindFilter_state = kInitialWindFilterState;
  dw.TorqueOut = kInitialTorque;
  dw.TorqueCandidate = kInitialTorque;
  dw.TorquePI_state = kInitialTorquePIState;
  dw.TorqueRate_state = kInitialTorqueRate;
}

void step(const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw) {
  if (!splines_prepared(dw)) {
    initialize(dw);  // a host that never initialized: never read through null records
  }
  const Conditioned c = condition(u.RotorSpeed, u.WindSpeed, dw);
  const double pitchError = regulate_pitch(c.filteredWindSpeed, c.filteredRotorSpeed, y, dw);
  regulate_torque(u.RotorSpeed, c.filteredWindSpeed, y, dw);
  commit_notch(c, dw);
  dw.PitchErrorPrev = pitchError;  // the last write of the step
}

}  // namespace ostrel
