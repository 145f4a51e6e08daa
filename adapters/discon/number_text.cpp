/*
 * Converts numbers to and from text with charconv, which does not consult the locale.
 */
#include "number_text.hpp"

#include <charconv>

namespace ostrel_discon {

namespace {
template <typename Real>
std::string shortest_text(Real value) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null, so r.ptr marks the end.
  return std::string(text, r.ptr);
}
}  // namespace

std::string float_text(float value) { return shortest_text(value); }

std::string double_text(double value) { return shortest_text(value); }

bool parse_double(const std::string &text, double &value) {
  const char *first = text.data();
  const char *last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;  // from_chars takes no plus sign
  }
  const std::from_chars_result r = std::from_chars(first, last, value);
  // The whole token must be used up: "1.5x" stops at the x and gives false, although value is
  // already 1.5 by then.
  return r.ec == std::errc() && r.ptr == last && first != last;
}

}  // namespace ostrel_discon
