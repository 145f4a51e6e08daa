// The built-in set for the reader's tests, and the description its file carries.
#pragma once

#include "ostrel/parameter_set.hpp"

namespace ostrel::parameters::testing {

// The description key of parameters/ostrel-builtin.toml.
constexpr const char *kBuiltinDescription = "The built-in tuning of the control law.";

inline ostrel::ParameterSet builtin_set() { return ostrel::builtin_parameters(); }

}  // namespace ostrel::parameters::testing
