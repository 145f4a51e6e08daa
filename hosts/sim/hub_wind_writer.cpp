/*
 * Merges a scenario's speed and direction points into one list of distinct row times and samples
 * both series at each. The times at which either series jumps are collected first; such a time
 * gets an extra row just before it, which turns the jump into a short ramp. The file is committed
 * only after the last row.
 */
#include "hub_wind_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hosts/common/output_file.hpp"

namespace ostrel::sim {

namespace {

using ostrel::host::OutputFile;

// With points at 10, 10 and 20 and a duration of 15 the rows fall at 0, 10 and 15. Sorting must
// precede unique, which merges only neighbours.
std::vector<double> row_times(const Scenario &s) {
  std::vector<double> times{0.0, s.duration};
  for (const WindSeries *series : {&s.wind, &s.direction}) {
    for (const WindPoint &p : series->points()) {
      if (p.time > 0.0 && p.time < s.duration) times.push_back(p.time);
    }
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

// The times at which a series steps: two points at the same time, in order.
// A row time is looked up among them, so that a long turbulent series writes
// in time growing with its length, not its square.
std::vector<double> step_times(const WindSeries &series) {
  std::vector<double> times;
  const auto &p = series.points();
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (!(p[i - 1].time < p[i].time)) times.push_back(p[i].time);
  }
  return times;
}

// Exact comparison works because row times are unaltered copies of point times.
bool steps_at(const std::vector<double> &stepTimes, double time) {
  return std::binary_search(stepTimes.begin(), stepTimes.end(), time);
}

void write_row(OutputFile &file, double time, double speed, double direction) {
  char row[256];
  const int size = std::snprintf(row, sizeof row, "%.17g %.17g %.17g 0 0 %g 0 0\n", time, speed, direction,
                                 normalProfileExponent);
  file.write(row, static_cast<std::size_t>(size));
}

}  // namespace

void write_hub_height_wind(const std::string &path, const Scenario &s) {
  OutputFile file(path);
  file.write("! Uniform hub-height wind: " + s.description + "\n");
  file.write("! time (s), speed (m/s), direction (deg), vertical speed (m/s), horizontal shear, "
             "power-law vertical shear, linear vertical shear, gust speed (m/s)\n");
  const std::vector<double> windSteps = step_times(s.wind);
  const std::vector<double> directionSteps = step_times(s.direction);
  double previous = -1.0;
  for (const double t : row_times(s)) {
    const bool step = steps_at(windSteps, t) || steps_at(directionSteps, t);
    const double before = t - fileStepRamp;
    // A step at 10 s gives a row at 9.999 and one at 10. The extra row is left out unless it lies
    // after the previous row, so that times keep increasing.
    if (step && before > previous) write_row(file, before, s.wind.at(before), s.direction.at(before));
    write_row(file, t, s.wind.at(t), s.direction.at(t));
    previous = t;
  }
  file.commit();
}

}  // namespace ostrel::sim
