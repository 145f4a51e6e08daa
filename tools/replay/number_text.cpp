/*
 * Converts between text and binary64 with from_chars and to_chars, which ignore the locale.
 * Parsing reports trouble as returned text, not by throwing, so the caller can add the place.
 */
#include "number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace ostrel_replay {

std::string parse_number(const std::string &text, double &value) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  // from_chars takes a minus sign only; a plus sign is allowed here too
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') {
    // "+5" is parsed as "5", while "+-5" and a lone "+" keep their plus and are rejected below.
    ++begin;
  }
  const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    return "\"" + text + "\" is out of the range of binary64";
  }
  // The pointer test rejects trailing text: "12abc" parses as 12 but stops short of the end.
  if (result.ec != std::errc() || result.ptr != end) {
    return "\"" + text + "\" is not a number";
  }
  return "";
}

std::string number_text(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  // to_chars, unlike printf, writes the same text on every C runtime
  char buffer[32];
  // The longest result, such as -1.2345678901234567e-308, takes 24 characters, so 32 suffice.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

std::string bits_text(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest four bits first; 1.0 gives 3ff0000000000000.
  for (int k = 15; k >= 0; --k) {
    text[static_cast<std::size_t>(k)] = digits[bits & 0xfU];
    bits >>= 4;
  }
  return text;
}

}  // namespace ostrel_replay
