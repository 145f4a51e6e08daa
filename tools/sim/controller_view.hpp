// What the simulator reads from the controller's tables and states to label
// its output: the operating region, the torque loop's speed set point and
// the pitch loop's speed reference.
#pragma once

#include "Ostrel.h"

namespace ostrel::sim {

// Region 1, 2 or 3 of a rotor speed, by the torque loop's Region_bp.
int operating_region(double rotorSpeedRpm);

// The torque loop's speed set point in a region, rpm.
double torque_speed_setpoint(int region);

// The filtered wind speed of the controller's last step, m/s.
double filtered_wind_speed(const Ostrel_States &dw);

// The pitch loop's speed reference at a filtered wind speed, rpm.
double pitch_speed_reference(double filteredWindSpeed);

// Rated rotor speed (the pitch loop's reference in moderate wind), rpm.
double rated_rotor_speed();

// Minimum pitch at start-up (filtered wind near zero), degrees.
double start_up_pitch();

}  // namespace ostrel::sim
