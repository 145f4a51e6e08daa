/*
 * Makes the CLI11 validators that check numeric option texts before they are converted. Each holds
 * a function that returns an empty string to accept a text, or the message to show when it
 * refuses. The range checks share number_check, and the count and the seed share whole_number.
 * size_in_bytes differs in that it also rewrites the text, so it has to be attached as a
 * transform.
 */
#include "number_options.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "hosts/common/number_text.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::sim {

namespace {

// %g keeps six significant digits and drops trailing zeros: 0.01 prints as "0.01" and 1e7 as
// "1e+07".
std::string show(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A range of 0 to 50 in m/s reads "from 0 to 50 m/s", or "above 0 to 50 m/s" when the lowest value
// is excluded.
std::string range_text(const OptionRange &r, bool lowestIncluded) {
  std::string text = (lowestIncluded ? "from " : "above ") + show(r.lowest) + " to " + show(r.highest);
  if (r.unit[0] != '\0') text += std::string(" ") + r.unit;
  return text;
}

// The range and its text are captured by value, because the validator is used during the parse,
// after this call has returned.
CLI::Validator number_check(const OptionRange &range, bool lowestIncluded) {
  const std::string requirement = range_text(range, lowestIncluded);
  return CLI::Validator(
      [range, lowestIncluded, requirement](std::string &text) -> std::string {
        double value = 0.0;
        const std::string fault = ostrel::host::parse_number(text, value);
        if (!fault.empty()) return fault;
        // Tested before the range, so that nan and inf are named for what they are and not called
        // out of range.
        if (!std::isfinite(value)) return ostrel::host::visible(text) + " is not a finite number";
        const bool aboveLowest = lowestIncluded ? value >= range.lowest : value > range.lowest;
        if (!aboveLowest || value > range.highest) {
          return ostrel::host::visible(text) + " is out of its range, " + requirement;
        }
        return "";
      },
      "NUMBER");
}

// The whole number of `text` (digits only), or false when it has other
// characters or exceeds `largest`.
bool whole_number(const std::string &text, std::uint64_t largest, std::uint64_t &value) {
  // from_chars skips no spaces and stops at the first character that is no digit, so "12x" fails
  // the test on r.ptr, while a number beyond 64 bits sets r.ec.
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && text[0] != '-' && text[0] != '+' && r.ec == std::errc() &&
         r.ptr == text.data() + text.size() && value <= largest;
}

}  // namespace

CLI::Validator number_within(const OptionRange &range) { return number_check(range, true); }

CLI::Validator number_above(const OptionRange &range) { return number_check(range, false); }

CLI::Validator positive_count() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        std::uint64_t value = 0;
        // The limit is that of unsigned, the type of the --write-every field.
        if (!whole_number(text, std::numeric_limits<unsigned>::max(), value) || value < 1) {
          return ostrel::host::visible(text) + " is not a whole number from 1 to " +
                 std::to_string(std::numeric_limits<unsigned>::max());
        }
        return "";
      },
      "COUNT");
}

CLI::Validator seed_number() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        std::uint64_t value = 0;
        if (!whole_number(text, std::numeric_limits<std::uint64_t>::max(), value)) {
          return ostrel::host::visible(text) + " is not a whole number from 0 to 2^64 - 1";
        }
        return "";
      },
      "SEED");
}

CLI::Validator size_in_bytes() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        const std::string fault = ostrel::host::visible(text) +
                                  " is not a size from 0 bytes to 1 PB (a whole number of bytes, or a number "
                                  "with kB, MB, GB, TB or PB)";
        std::size_t digits = 0;
        while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) != 0 ||
                                        text[digits] == '.')) {
          ++digits;
        }
        // "1.5 GB" splits into "1.5" and " GB". The spaces are dropped and the case is folded,
        // which leaves "gb".
        std::string unit = text.substr(digits);
        unit.erase(0, unit.find_first_not_of(' '));
        for (char &c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (unit.size() == 1 && unit != "b") unit += 'b';  // k, M, G, T, P
        const struct {
          const char *name;
          double bytes;
        } units[] = {{"", 1.0}, {"b", 1.0}, {"kb", 1e3}, {"mb", 1e6}, {"gb", 1e9}, {"tb", 1e12}, {"pb", 1e15}};
        double value = 0.0;
        if (digits == 0 || !ostrel::host::parse_double(text.substr(0, digits), value)) return fault;
        for (const auto &u : units) {
          if (unit != u.name) continue;
          // Fractions of a byte are dropped: "1.5 GB" gives 1500000000, and "1.5" alone gives 1.
          const double bytes = std::floor(value * u.bytes);
          // The limit is tested before the cast below, which is undefined for a double beyond the
          // integer's range.
          if (!(bytes <= static_cast<double>(largestCsvLimit))) return fault;
          text = std::to_string(static_cast<std::uint64_t>(bytes));
          return "";
        }
        return fault;
      },
      "SIZE");
}

}  // namespace ostrel::sim
