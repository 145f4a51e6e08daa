// Measurement sequences that drive the controller in the benchmarks and in the
// callgrind driver: steady operation, a recorded trajectory, and the worst case
// in which every search of a step starts far from its answer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/tuning.hpp"

namespace ostrel::bench {

struct Measurement {
  double rotorSpeed;  // rpm
  double windSpeed;   // m/s
};

// Steps that bring the wind low-pass (5 s time constant) to its fixed point and
// the pitch integrator onto its bound before anything is measured.
constexpr int kWarmUpSteps = 100000;

// Constant measurements: once the filters have settled every lookup finds its
// answer at the first probe.
//   below rated: region 2, TorqueHigh interior, MinPitch interior, SpeedRef clipped
//   above rated: region 3, TorqueHigh interior, SpeedRef interior, MinPitch clipped
inline Measurement steady_below_rated() { return {4.47, 7.45}; }
inline Measurement steady_above_rated() { return {4.9, 18.25}; }

// Four steps that make every search halve: each step moves the filtered wind
// speed to the far end of the SpeedRef or the MinPitch table and the rotor speed
// to the far end of the TorqueLow or the TorqueHigh table, from where the
// previous visit to that table left its cell.
//
//   step  filtered wind  rotor   long searches
//   0     24.95          2.80    SpeedRef 0 -> 147, TorqueLow 24 -> 0
//   1     10.25          4.38    SpeedRef 147 -> 0, TorqueLow 0 -> 24
//   2      3.05          5.37    MinPitch 70 -> 0,  TorqueHigh 0 -> 18
//   3     10.05          4.40    MinPitch 0 -> 70,  TorqueHigh 18 -> 0
//
// The filtered wind speed is q times the low-pass state s, s' = p s + w. The
// wind input w_k = T_k / q - p T_{k-1} / q makes s_k = T_k / q the periodic orbit
// of the filter, so after a warm-up the filtered wind speed visits each T_k.
inline std::vector<Measurement> worst_case_cycle() {
  const double p = ostrel::tuning::kWindPole;  // low-pass pole of the exported library's set
  const double q = ostrel::tuning::kWindGain;  // low-pass output gain
  const double filteredWind[4] = {24.95, 10.25, 3.05, 10.05};
  const double rotor[4] = {2.80, 4.38, 5.37, 4.40};
  std::vector<Measurement> cycle;
  for (int k = 0; k < 4; ++k) {
    const double previous = filteredWind[(k + 3) % 4];
    cycle.push_back({rotor[k], filteredWind[k] / q - p * (previous / q)});
  }
  return cycle;
}

// The measurements of a recorded trajectory: a CSV with the header
// rotor_speed_rpm,wind_mps, one row per step, '#' lines are comments.
inline std::vector<Measurement> recorded_trajectory(const std::string &path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot open trajectory file " + path);
  }
  std::vector<Measurement> steps;
  std::string line;
  bool sawHeader = false;
  for (std::size_t lineNo = 1; std::getline(in, line); ++lineNo) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (!sawHeader) {
      if (line != "rotor_speed_rpm,wind_mps") {
        throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": expected the header rotor_speed_rpm,wind_mps");
      }
      sawHeader = true;
      continue;
    }
    Measurement m{};
    char extra = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf%c", &m.rotorSpeed, &m.windSpeed, &extra) != 2) {
      throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": expected two numbers, found '" + line + "'");
    }
    steps.push_back(m);
  }
  if (steps.empty()) {
    throw std::runtime_error(path + ": no steps");
  }
  return steps;
}

}  // namespace ostrel::bench
