// What the plot draws, reduced to the picture's resolution: the run's time is
// cut into columns (a few per pixel of the plot's width) and each plotted
// line keeps, per column, its first, lowest, highest and last sample, in
// time order. Lines drawn through these points cover the same pixels as
// lines through every step, peaks included, from a few thousand points per
// line instead of one per step. The region shading keeps every change of
// region.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "simulation.hpp"

namespace ostrel::sim {

// The plotted lines, in the order plot_sim.py reads them.
constexpr std::array<const char *, 9> plottedLines = {
    "wind_mps",         "rotor_speed_rpm", "torque_speed_setpoint_rpm", "pitch_speed_reference_rpm", "pitch_cmd_deg",
    "pitch_deg",        "torque_cmd_Nm",   "aero_power_W",              "electrical_power_W"};

class PlotReduction {
 public:
  // `columns` columns over [0, duration).
  PlotReduction(double duration, std::size_t columns);

  void add(const Sample &sample);

  // One line per plotted line, "NAME,t,v,t,v,...", then one per region,
  // "regionN,start,end,start,end,...": numbers in their shortest exact form.
  std::string text() const;

 private:
  struct Point {
    double time;
    double value;
  };
  struct Column {
    Point first, low, high, last;
  };
  struct Line {
    std::vector<Point> points;  // of the columns already closed
    Column open{};
  };
  struct Run {
    int region;
    double start, end;
  };

  void close_column();

  double duration_;
  std::size_t columns_;
  std::size_t column_ = 0;  // of the open column
  bool empty_ = true;
  std::array<Line, plottedLines.size()> lines_;
  std::vector<Run> runs_;
};

}  // namespace ostrel::sim
