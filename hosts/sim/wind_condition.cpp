/*
 * Makes a run's scenario from the text of one option. condition_scenario splits the text at its
 * colon, checks the speed and the turbine class, then picks the wind by name: constant, turbulent
 * with the standard deviation of one of two models, or a gust event. Each scenario carries a
 * description built from the values used, and bad input ends in a ScenarioError that names the
 * option at fault.
 */
#include "wind_condition.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "iec_wind.hpp"
#include "kaimal.hpp"
#include "option_ranges.hpp"
#include "hosts/common/number_text.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::sim {

namespace {

const std::string option = "--wind-condition";

std::string show(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Parses the speed and holds it above 0 and at most windSpeedRange.highest, that limit included.
// The turbulent cases divide by this speed, so zero must not get through. The messages show the
// text as typed, not the parsed number.
double hub_speed(const std::string &text) {
  double value = 0.0;
  if (!ostrel::host::parse_double(text, value) || !std::isfinite(value) || !(value > 0.0)) {
    throw ScenarioError(option + ": hub wind speed " + ostrel::host::visible(text) + " is not a positive number");
  }
  if (value > windSpeedRange.highest) {
    throw ScenarioError(option + ": hub wind speed " + ostrel::host::visible(text) + " is above the " +
                        show(windSpeedRange.highest) + " m/s a run takes at most");
  }
  return value;
}

// Turns the class lookup's invalid_argument into a ScenarioError that names the two options the
// values came from.
TurbineClass chosen_class(const WindChoice &c) {
  try {
    return turbine_class(c.windClass, c.turbulenceCategory);
  } catch (const std::invalid_argument &e) {
    throw ScenarioError(std::string("--wind-class/--turbulence-category: ") + e.what());
  }
}

Scenario turbulent(const WindChoice &c, double speed, double sigma, double lengthScale, double duration,
                   const std::string &model) {
  // The settings take the intensity as a fraction of the mean speed: a sigma of 1.8 m/s at 12 m/s
  // gives 0.15.
  TurbulenceSettings turbulence{speed, sigma / speed, lengthScale, duration};
  turbulence.seed = c.seed;
  return Scenario{kaimal_wind(turbulence), duration,
                  model + " at " + show(speed) + " m/s, class " + c.windClass + c.turbulenceCategory + ", sigma_1 " +
                      show(sigma) + " m/s, L " + show(lengthScale) + " m, seed " + std::to_string(c.seed)};
}

}  // namespace

// The condition must be set, as it is dereferenced without a test.
Scenario condition_scenario(const WindChoice &c, double lengthScale, double duration) {
  const std::string &text = *c.condition;
  // The first colon divides the text: "ntm:12" gives the name "ntm" and the speed text "12".
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw ScenarioError(option + ": '" + text + "' is not of the form NAME:SPEED");
  const std::string name = text.substr(0, colon);
  const double speed = hub_speed(text.substr(colon + 1));
  // Looked up before the name is compared, so a bad class is reported even for steady, which does
  // not use it.
  const TurbineClass turbine = chosen_class(c);

  if (name == "steady") return Scenario{constant_wind(speed), duration, "steady " + show(speed) + " m/s"};
  if (name == "ntm") return turbulent(c, speed, ntm_sigma(turbine, speed), lengthScale, duration, "NTM");
  if (name == "etm") return turbulent(c, speed, etm_sigma(turbine, speed), lengthScale, duration, "ETM");
  // The conditions above have returned by now, so a negative event start does not trouble them.
  // Written with a negation so that NaN is refused as well.
  if (!(c.eventStart >= 0.0)) throw ScenarioError("--event-start: " + show(c.eventStart) + " s is negative");
  if (name == "eog") {
    if (!(c.rotorDiameter > 0.0)) throw ScenarioError("--rotor-diameter: " + show(c.rotorDiameter) + " m is not positive");
    const double gust = eog_gust_speed(turbine, speed, c.rotorDiameter, c.hubHeight);
    HubWind wind = eog_wind(speed, gust, c.eventStart);
    // The gust events also hand over a wind direction; the scenarios above leave that member at
    // its default.
    return Scenario{wind.speed, duration,
                    "EOG at " + show(speed) + " m/s, class " + c.windClass + c.turbulenceCategory + ", V_gust " +
                        show(gust) + " m/s from " + show(c.eventStart) + " s",
                    wind.direction};
  }
  if (name == "ecd") {
    HubWind wind = ecd_wind(speed, c.eventStart);
    return Scenario{wind.speed, duration,
                    "ECD at " + show(speed) + " m/s, +" + show(ecdGustSpeed) + " m/s and " +
                        show(ecd_direction_change(speed)) + " deg from " + show(c.eventStart) + " s",
                    wind.direction};
  }
  throw ScenarioError(option + ": unknown condition '" + name + "' (steady, ntm, etm, eog or ecd)");
}

}  // namespace ostrel::sim
