// Parameter sets as text: the TOML files hosts read (docs/parameter-sets.md)
// and write. Host-side code, not part of the control law: the law itself
// reads no file.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/parameter_set.hpp"

namespace ostrel {

// Reads a parameter set from `text`; `source` names it in messages (a file
// path, or "<memory>"). On success fills `set` and returns true. Otherwise
// leaves `set` as it was, returns false and puts one line into `error`:
// "SOURCE:LINE: KEY: what is wrong" (non-finite values, breakpoints not
// strictly increasing, tables of different lengths, too few or too many
// points, limits in the wrong order, a period other than 0.01 s, unknown or
// missing keys).
bool parse_parameter_set(std::string_view text, std::string_view source, ParameterSet &set, std::string &error);

// The same from a file: refuses what is not a regular file, or too large to
// be a parameter set, before reading it.
bool read_parameter_set(const std::string &path, ParameterSet &set, std::string &error);

// The set as a file that reads back bit for bit (every value as the shortest
// decimal of its binary64), with units in comments; `description` goes into
// the file's description key.
std::string write_parameter_set(const ParameterSet &set, std::string_view description);

}  // namespace ostrel
