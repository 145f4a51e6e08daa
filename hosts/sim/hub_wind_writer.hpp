// Writes a scenario's wind as a uniform hub-height wind file (the columns
// wind_file.hpp reads): time, horizontal speed, direction, vertical speed 0,
// horizontal shear 0, power-law vertical shear 0.2 (the normal wind
// profile), linear vertical shear 0, gust 0; every value with 17 significant
// digits, so reading the file back gives the same series bit for bit.
//
// The rows are the union of the speed and direction points up to the
// duration (the values at the duration close the file). A step (two points at
// one time) is written as a ramp over its last millisecond, since the file's
// times increase strictly.
#pragma once

#include <string>

#include "scenario.hpp"

namespace ostrel::sim {

constexpr double normalProfileExponent = 0.2;
constexpr double fileStepRamp = 0.001;  // s

// The whole file appears or nothing (OutputError).
void write_hub_height_wind(const std::string &path, const Scenario &scenario);

}  // namespace ostrel::sim
