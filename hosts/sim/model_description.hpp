// The model and its parameters in words, for --help and the summary file.
#pragma once

#include <string>

#include "simulation.hpp"
#include "turbine.hpp"

namespace ostrel::sim {

std::string model_description(const Turbine &turbine);

}  // namespace ostrel::sim
