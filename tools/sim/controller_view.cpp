#include "controller_view.hpp"

namespace ostrel::sim {

namespace {
// Output gain of the controller's wind low-pass: filtered = gain x state.
constexpr double windFilterGain = 0.001998001332666921;
constexpr uint32_t speedRefLastIndex = 148;
}  // namespace

int operating_region(double rpm) {
  const double *bp = Ostrel_ConstP.Region_bp;
  if (rpm < bp[1]) return 1;
  if (rpm < bp[2]) return 2;
  return 3;  // also NaN, as in the torque loop
}

double torque_speed_setpoint(int region) { return Ostrel_ConstP.SpeedSetpoint_table[region - 1]; }

double filtered_wind_speed(const Ostrel_States &dw) { return windFilterGain * dw.WindFilter_state; }

double pitch_speed_reference(double filteredWindSpeed) {
  uint32_t index = 0;
  return look1_pbinlcpw(filteredWindSpeed, Ostrel_ConstP.SpeedRef_bp, Ostrel_ConstP.SpeedRef_table, &index,
                        speedRefLastIndex);
}

double rated_rotor_speed() { return Ostrel_ConstP.SpeedRef_table[0]; }

double start_up_pitch() { return Ostrel_ConstP.MinPitch_table[0]; }

}  // namespace ostrel::sim
