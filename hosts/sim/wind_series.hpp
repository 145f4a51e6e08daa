// Hub-height wind speed as a function of time: points joined by straight
// lines, the first and last speeds held outside the points. Two points at the
// same time make a step; at that instant the later point's speed holds.
#pragma once

#include <vector>

namespace ostrel::sim {

struct WindPoint {
  double time;   // s
  double speed;  // m/s
};

class WindSeries {
 public:
  WindSeries() = default;
  explicit WindSeries(std::vector<WindPoint> points);

  double at(double time) const;
  double start_time() const { return points_.front().time; }
  double end_time() const { return points_.back().time; }
  const std::vector<WindPoint> &points() const { return points_; }

  // Appends another series shifted to begin at this one's end.
  void append(const WindSeries &next);

 private:
  std::vector<WindPoint> points_;
  mutable std::size_t lastInterval_ = 0;  // start of the next search
};

WindSeries constant_wind(double speed);
WindSeries ramp_wind(double from, double to, double duration);
// Speed steps: each (time, speed) holds its speed from that time on.
WindSeries step_wind(const std::vector<WindPoint> &steps);

}  // namespace ostrel::sim
