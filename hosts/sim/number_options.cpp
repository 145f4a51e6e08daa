#include "number_options.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "support/number_text.hpp"
#include "support/visible_text.hpp"

namespace ostrel::sim {

namespace {

// The check of one option's text: empty when it passes, else what is wrong.
CLI::Validator number_check(const std::string &description, const std::function<bool(double)> &accept,
                            const std::string &requirement) {
  return CLI::Validator(
      [accept, requirement](std::string &text) -> std::string {
        double value = 0.0;
        const std::string fault = ostrel_text::parse_number(text, value);
        if (!fault.empty()) return fault;
        if (!std::isfinite(value)) return ostrel_tools::visible(text) + " is not a finite number";
        if (!accept(value)) return ostrel_tools::visible(text) + " is not " + requirement;
        return "";
      },
      description);
}

}  // namespace

CLI::Validator finite_number() {
  return number_check("NUMBER", [](double) { return true; }, "a finite number");
}

CLI::Validator positive_number() {
  return number_check("POSITIVE", [](double v) { return v > 0.0; }, "positive");
}

CLI::Validator non_negative_number() {
  return number_check("NONNEGATIVE", [](double v) { return v >= 0.0; }, "zero or positive");
}

CLI::Validator positive_count() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        unsigned long long value = 0;
        const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 1 ||
            value > std::numeric_limits<unsigned>::max()) {
          return ostrel_tools::visible(text) + " is not a whole number from 1 to " +
                 std::to_string(std::numeric_limits<unsigned>::max());
        }
        return "";
      },
      "COUNT");
}

}  // namespace ostrel::sim
