// Numbers as text for messages and the debug file, independent of the host's
// locale (a host may have set one with a decimal comma).
#pragma once

#include <string>

namespace ostrel_discon {

// Shortest text that reads back to the same float (0.01f gives "0.01").
std::string float_text(float value);

// Shortest text that reads back to the same binary64.
std::string double_text(double value);

// Reads a whole token as a binary64; false if any character is left over.
bool parse_double(const std::string &text, double &value);

}  // namespace ostrel_discon
