// Torque regulation: region-dependent limits, PI with hold rule, saturation
// and rate limiter; sets TorqueCmd.
#pragma once

#include "Ostrel.h"

namespace ostrel {

void regulate_torque(double rotorSpeed, double filteredWindSpeed, Ostrel_Outputs &y, Ostrel_States &dw);

}  // namespace ostrel
