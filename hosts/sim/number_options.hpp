// Checks of the simulator's numeric options: every value must be a finite
// number, and the messages repeat the text as it was given (never a
// 309-digit bound).
#pragma once

#include <CLI/CLI.hpp>

namespace ostrel::sim {

// Any finite number.
CLI::Validator finite_number();
// A finite number above zero.
CLI::Validator positive_number();
// A finite number, zero or above.
CLI::Validator non_negative_number();
// A whole number from 1 to the largest unsigned int.
CLI::Validator positive_count();

}  // namespace ostrel::sim
