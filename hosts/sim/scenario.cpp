/*
 * Turns the wind options of the command line into a Scenario: a wind series, a run length and a
 * description. make_scenario checks the common settings first, then builds the first kind of wind
 * that was chosen, or falls back to the default sweep. The small parsers above it throw
 * ScenarioError with the option's name in front, so a bad value is reported before any simulation
 * starts.
 */
#include "scenario.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "kaimal.hpp"
#include "option_ranges.hpp"
#include "hosts/common/number_text.hpp"
#include "hosts/common/visible_text.hpp"
#include "wind_condition.hpp"
#include "wind_file.hpp"

namespace ostrel::sim {

namespace {

constexpr double defaultDuration = 600.0;  // s, for constant, ramp and turbulent wind
constexpr double stepsTail = 60.0;         // s held after the last step by default

std::string show(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

double parse_number(const std::string &option, const std::string &text) {
  double value = 0.0;
  // Infinities and NaN are refused here, so the range comparisons made later on parsed values
  // never meet a NaN, which would slip through tests such as speed < 0.0.
  if (!ostrel::host::parse_double(text, value) || !std::isfinite(value)) {
    throw ScenarioError(option + ": " + ostrel::host::visible(text) + " is not a finite number");
  }
  return value;
}

// "A:B" into two numbers.
std::pair<double, double> parse_pair(const std::string &option, const std::string &text, const char *form) {
  const auto colon = text.find(':');
  if (colon == std::string::npos)
    throw ScenarioError(option + ": " + ostrel::host::visible(text) + " is not of the form " + form);
  // Only the first colon splits the text: "5:10" gives 5 and 10, while a further colon stays in
  // the second part and is left to parse_number.
  return {parse_number(option, text.substr(0, colon)), parse_number(option, text.substr(colon + 1))};
}

double checked_speed(const std::string &option, double speed) {
  if (speed < 0.0) throw ScenarioError(option + ": wind speed " + show(speed) + " m/s is negative");
  // The highest speed itself is allowed, and so is 0; the speed is returned so that the check can
  // sit inside an expression.
  if (speed > windSpeedRange.highest) {
    throw ScenarioError(option + ": wind speed " + show(speed) + " m/s is above the " +
                        show(windSpeedRange.highest) + " m/s a run takes at most");
  }
  return speed;
}

WindSeries parse_steps(const std::string &text) {
  const std::string option = "--wind-steps";
  std::vector<WindPoint> steps;
  std::stringstream stream(text);
  std::string item;
  // An empty item between two commas has no colon and fails in parse_pair, but a comma at the very
  // end yields no further item and is ignored.
  while (std::getline(stream, item, ',')) {
    const auto [time, speed] = parse_pair(option, item, "TIME:SPEED");
    // Times must rise strictly: "0:5,60:8" passes, "0:5,0:8" is refused. The first step may start
    // later than 0 s.
    if (!steps.empty() && !(time > steps.back().time)) {
      throw ScenarioError(option + ": step time " + show(time) + " s does not follow " + show(steps.back().time) +
                          " s");
    }
    if (time < 0.0) throw ScenarioError(option + ": step time " + show(time) + " s is negative");
    steps.push_back(WindPoint{time, checked_speed(option, speed)});
  }
  // Reached for an empty option text, from which getline takes no item at all.
  if (steps.empty()) throw ScenarioError(option + ": no steps given");
  return step_wind(steps);
}

WindFileFormat file_format(const WindChoice &c) {
  if (c.fileFormat == "csv") return WindFileFormat::Csv;
  if (c.fileFormat == "hh") return WindFileFormat::HubHeight;
  // Any format text other than "csv" and "hh", "auto" included, is settled by the file's name.
  return wind_file_format_from_name(*c.file);
}

double positive_duration(double duration) {
  if (!(duration > 0.0)) throw ScenarioError("--duration: " + show(duration) + " s is not positive");
  return duration;
}

WindSeries sweep_steps() {
  std::vector<WindPoint> steps;
  // Counts both end speeds: (25 - 2) / 1 + 1 = 24 steps. Rounding guards against a quotient that
  // lands just below a whole number, which a plain cast would cut down by one.
  const int count = static_cast<int>(std::lround((DefaultSweep::lastSpeed - DefaultSweep::firstSpeed) /
                                                 DefaultSweep::speedStep)) + 1;
  for (int i = 0; i < count; ++i) {
    const double speed = DefaultSweep::firstSpeed + DefaultSweep::speedStep * i;
    steps.push_back(WindPoint{DefaultSweep::holdTime * i, speed});
  }
  // Repeats the last speed at 120 * 24 = 2880 s. Without this point the series would have its last
  // entry at 2760 s, where the 25 m/s step begins, and that step would lose its hold time.
  steps.push_back(WindPoint{DefaultSweep::holdTime * count, DefaultSweep::lastSpeed});
  return step_wind(steps);
}

}  // namespace

Scenario default_scenario(std::uint64_t seed, double lengthScale) {
  WindSeries wind = sweep_steps();
  TurbulenceSettings turbulence{DefaultSweep::turbulentMean, DefaultSweep::turbulentIntensity, lengthScale,
                                DefaultSweep::turbulentDuration};
  turbulence.seed = seed;
  // The pieces are appended in the order they are to be met. The ramp leaves from the speed the
  // steps end on and takes 300 s to reach the mean of the turbulence, which avoids a sudden drop
  // from 25 to 12 m/s.
  wind.append(ramp_wind(DefaultSweep::lastSpeed, DefaultSweep::turbulentMean, DefaultSweep::rampDownTime));
  wind.append(kaimal_wind(turbulence));
  // The end time is read only after all pieces are in place, so the duration covers the whole
  // series.
  return Scenario{wind, wind.end_time(), default_scenario_description(seed)};
}

std::string default_scenario_description(std::uint64_t seed) {
  return "default: steps " + show(DefaultSweep::firstSpeed) + " to " + show(DefaultSweep::lastSpeed) + " m/s by " +
         show(DefaultSweep::speedStep) + " m/s, " + show(DefaultSweep::holdTime) + " s each, ramp to " +
         show(DefaultSweep::turbulentMean) + " m/s in " + show(DefaultSweep::rampDownTime) + " s, " +
         show(DefaultSweep::turbulentDuration) + " s of Kaimal turbulence (mean " +
         show(DefaultSweep::turbulentMean) + " m/s, TI " + show(DefaultSweep::turbulentIntensity) + ", seed " +
         std::to_string(seed) + ")";
}

// The order of the tests below is the order of precedence: condition, constant, ramp, steps,
// turbulent, file. If several are set, the first one found is used and the rest are ignored
// without a message.
Scenario make_scenario(const WindChoice &c) {
  const double lengthScale = c.lengthScale ? *c.lengthScale : kaimal_length_scale(c.hubHeight);
  if (!(lengthScale > 0.0)) throw ScenarioError("--length-scale: " + show(lengthScale) + " m is not positive");
  // Checked for every kind of wind, even where the default of 600 s is not used. Branches with a
  // length of their own look at c.duration again to tell a given value from this default.
  const double duration = positive_duration(c.duration.value_or(defaultDuration));

  if (c.condition) return condition_scenario(c, lengthScale, duration);
  if (c.constant) {
    const double v = checked_speed("--wind-constant", *c.constant);
    return Scenario{constant_wind(v), duration, "constant " + show(v) + " m/s"};
  }
  if (c.ramp) {
    const auto [from, to] = parse_pair("--wind-ramp", *c.ramp, "FROM:TO");
    return Scenario{ramp_wind(checked_speed("--wind-ramp", from), checked_speed("--wind-ramp", to), duration),
                    duration, "ramp " + show(from) + " to " + show(to) + " m/s"};
  }
  if (c.steps) {
    WindSeries wind = parse_steps(*c.steps);
    // Without --duration, a last step at 120 s gives a run of 180 s, so the response to that step
    // can be seen.
    const double length = c.duration ? duration : wind.end_time() + stepsTail;
    return Scenario{wind, length, "steps " + *c.steps};
  }
  if (c.turbulent) {
    const auto [mean, intensity] = parse_pair("--wind-turbulent", *c.turbulent, "MEAN:INTENSITY");
    if (!(mean > 0.0)) throw ScenarioError("--wind-turbulent: mean " + show(mean) + " m/s is not positive");
    checked_speed("--wind-turbulent", mean);
    // Zero intensity is accepted, whereas the mean has to be above zero.
    if (intensity < 0.0) throw ScenarioError("--wind-turbulent: intensity " + show(intensity) + " is negative");
    if (intensity > turbulenceIntensityRange.highest) {
      throw ScenarioError("--wind-turbulent: intensity " + show(intensity) + " is above " +
                          show(turbulenceIntensityRange.highest));
    }
    TurbulenceSettings turbulence{mean, intensity, lengthScale, duration};
    turbulence.seed = c.seed;
    // N samples span N - 1 intervals: 5 samples 0.1 s apart reach 0.4 s. The test comes before
    // kaimal_wind so that an overlong request is refused before any samples are generated.
    const double longest = static_cast<double>(maxTurbulenceSamples - 1) * turbulence.sampleInterval;
    if (duration > longest) {
      throw ScenarioError("--duration: " + show(duration) + " s of turbulent wind is longer than the " +
                          show(longest) + " s generated at most");
    }
    return Scenario{kaimal_wind(turbulence), duration,
                    "Kaimal turbulence, mean " + show(mean) + " m/s, TI " + show(intensity) + ", L " +
                        show(lengthScale) + " m, seed " + std::to_string(c.seed)};
  }
  if (c.file) {
    WindSeries wind = read_wind_file(*c.file, file_format(c));
    // A file whose only point is at 0 s ends here, unless --duration supplies the length.
    if (!c.duration && !(wind.end_time() > 0.0)) {
      throw WindFileError(*c.file + ": the wind ends at " + show(wind.end_time()) +
                          " s, so the run would have no length: give the file a later point or give --duration");
    }
    const double length = c.duration ? duration : wind.end_time();
    return Scenario{wind, length, "wind file " + *c.file};
  }
  Scenario scenario = default_scenario(c.seed, lengthScale);
  // Only the run length changes. The sweep is built in full either way, so a short duration ends
  // the run partway through it, and the description still names the whole sweep.
  if (c.duration) scenario.duration = duration;
  return scenario;
}

}  // namespace ostrel::sim
