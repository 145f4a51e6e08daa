// Wind scenarios from the command line, and the default scenario.
//
// Default: a sweep of speed steps from 2 to 25 m/s by 1 m/s, each held for
// 120 s (the pitch loop settles slowly in strong wind), a ramp down to 12 m/s
// over 120 s, then 600 s of turbulent wind (Kaimal, mean 12 m/s, turbulence
// intensity 0.15, seed 1).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "wind_series.hpp"

namespace ostrel::sim {

// A malformed wind option; the message names the option.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindChoice {
  std::optional<double> constant;
  std::optional<std::string> steps;       // "TIME:SPEED,TIME:SPEED,..."
  std::optional<std::string> ramp;        // "FROM:TO" over the duration
  std::optional<std::string> turbulent;   // "MEAN:INTENSITY"
  std::optional<std::string> file;
  std::string fileFormat = "auto";        // auto, csv or hh
  std::uint64_t seed = 1;
  double hubHeight = 150.0;               // m
  std::optional<double> lengthScale;      // m; default from the hub height
  std::optional<double> duration;         // s
  // --wind-condition "NAME:SPEED" and the turbine class it uses
  std::optional<std::string> condition;
  std::string windClass = "I";
  std::string turbulenceCategory = "B";
  double rotorDiameter = 0.0;             // m, for the extreme operating gust
  double eventStart = 30.0;               // s, start of a gust or a direction change
};

struct Scenario {
  WindSeries wind;
  double duration;  // s
  std::string description;
  WindSeries direction = constant_wind(0.0);  // degrees; only a wind file carries it
};

struct DefaultSweep {
  static constexpr double firstSpeed = 2.0;
  static constexpr double lastSpeed = 25.0;
  static constexpr double speedStep = 1.0;
  static constexpr double holdTime = 120.0;
  static constexpr double rampDownTime = 300.0;
  static constexpr double turbulentMean = 12.0;
  static constexpr double turbulentIntensity = 0.15;
  static constexpr double turbulentDuration = 600.0;
};

std::string default_scenario_description(std::uint64_t seed);

Scenario default_scenario(std::uint64_t seed, double lengthScale);

// Throws ScenarioError for a malformed option, WindFileError for a bad file.
Scenario make_scenario(const WindChoice &choice);

}  // namespace ostrel::sim
