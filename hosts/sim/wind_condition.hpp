// The --wind-condition option: a load case's hub wind from its condition
// and hub wind speed, "NAME:SPEED" with NAME one of
//   steady  the speed, constant
//   ntm     Kaimal turbulence with the normal turbulence model's sigma_1
//   etm     Kaimal turbulence with the extreme turbulence model's sigma_1
//   eog     the extreme operating gust, starting at the event time
//   ecd     the extreme coherent gust with direction change, from the event time
// for the turbine class of the other wind options (see iec_wind.hpp).
#pragma once

#include "scenario.hpp"

namespace ostrel::sim {

// Throws ScenarioError naming the option for a bad condition or class.
Scenario condition_scenario(const WindChoice &choice, double lengthScale, double duration);

}  // namespace ostrel::sim
