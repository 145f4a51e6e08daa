// Numbers read from text and written as text by the hosts, the same on every
// platform and in every locale (a host may have set one with a decimal comma):
// std::from_chars and std::to_chars, never strtod or printf.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "hosts/common/visible_text.hpp"

namespace ostrel::host {

// Reads a whole text as a binary64: decimal or exponent notation with an
// optional sign, or nan, inf, infinity in any letter case. Returns an empty
// string on success, else what is wrong with the text.
inline std::string parse_number(const std::string &text, double &value) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  // from_chars takes a minus sign only; one plus sign is allowed here too
  if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+') {
    ++begin;
  }
  const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
    return ostrel::host::visible(text) + " is out of the range of binary64";
  }
  if (result.ec != std::errc() || result.ptr != end) {
    return ostrel::host::visible(text) + " is not a number";
  }
  return "";
}

// parse_number for a caller that needs no reason.
inline bool parse_double(const std::string &text, double &value) { return parse_number(text, value).empty(); }

// Shortest text that reads back to the same value (0.01f gives "0.01").
template <typename Real>
std::string shortest_text(Real value) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
inline std::string float_text(float value) { return shortest_text(value); }
inline std::string double_text(double value) { return shortest_text(value); }

// 17 significant digits, enough to read back the same bits; every NaN is
// "nan", the infinities are "inf" and "-inf".
inline std::string seventeen_digits_text(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

// The binary64 bit pattern as 16 lower-case hex digits.
inline std::string bits_text(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int k = 15; k >= 0; --k) {
    text[static_cast<std::size_t>(k)] = digits[bits & 0xfU];
    bits >>= 4;
  }
  return text;
}

}  // namespace ostrel::host
