// Measurements read from text and commands written as text, the same on
// every platform and in every locale.
#pragma once

#include <string>

namespace ostrel_replay {

// Reads a whole cell as a binary64: decimal or exponent notation with an
// optional sign, or nan, inf, infinity in any letter case. Returns an empty
// string on success, else what is wrong with the text.
std::string parse_number(const std::string &text, double &value);

// 17 significant digits, enough to read back the same bits; every NaN is
// "nan", the infinities are "inf" and "-inf".
std::string number_text(double value);

// The binary64 bit pattern as 16 lower-case hex digits.
std::string bits_text(double value);

}  // namespace ostrel_replay
