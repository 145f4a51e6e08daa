// What an ostrel_parameters handle of the instance API holds: one parameter
// set, by value. Instances created on a handle copy the set, so a handle may
// be freed while they live.
#pragma once

#include "ostrel/parameter_set.hpp"

struct ostrel_parameters {
  ostrel::ParameterSet set;
};
