// Checks of the simulator's numeric options: every value must be a finite
// number within the option's range, and the messages repeat the text as it
// was given (never a 309-digit bound).
#pragma once

#include <CLI/CLI.hpp>

#include "option_ranges.hpp"

namespace ostrel::sim {

// A finite number from range.lowest to range.highest.
CLI::Validator number_within(const OptionRange &range);
// A finite number above range.lowest (which is excluded) up to range.highest.
CLI::Validator number_above(const OptionRange &range);
// A whole number from 1 to the largest unsigned int.
CLI::Validator positive_count();
// A whole number from 0 to 2^64 - 1, as a seed takes it.
CLI::Validator seed_number();
// A size in bytes, or with a unit kB, MB, GB, TB, PB (powers of 1000), from 0 to
// 1 PB; turned into the number of bytes.
CLI::Validator size_in_bytes();

}  // namespace ostrel::sim
