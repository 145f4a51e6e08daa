/*
 * Validates wind points in time order and interpolates between them, remembering the interval last
 * used so that successive nearby lookups need few search steps.
 */
#include "wind_series.hpp"

#include <stdexcept>
#include <utility>

namespace ostrel::sim {

WindSeries::WindSeries(std::vector<WindPoint> points) : points_(std::move(points)) {
  if (points_.empty()) throw std::invalid_argument("a wind series needs at least one point");
  for (std::size_t i = 1; i < points_.size(); ++i) {
    // Equal times pass, since a pair of them makes a step.
    if (points_[i].time < points_[i - 1].time) throw std::invalid_argument("wind series times must not decrease");
  }
}

double WindSeries::at(double time) const {
  // The negated comparison also sends a NaN time here.
  if (!(time > points_.front().time)) return points_.front().speed;
  // Returning at the end time too keeps i + 1 in range and ends the forward search.
  if (!(time < points_.back().time)) return points_.back().speed;
  // Simulation time moves forward, give or take a rounding of the step
  // times: search from the last interval, back or on.
  std::size_t i = lastInterval_ < points_.size() - 1 ? lastInterval_ : 0;
  while (i > 0 && points_[i].time > time) --i;
  while (!(points_[i + 1].time > time)) ++i;
  lastInterval_ = i;
  const WindPoint &a = points_[i];
  const WindPoint &b = points_[i + 1];
  // Here a.time <= time < b.time, so the divisor is positive and a step's zero-width interval is
  // never chosen. Points (0, 5) and (10, 15) give 9 at time 4.
  return a.speed + (b.speed - a.speed) * ((time - a.time) / (b.time - a.time));
}

void WindSeries::append(const WindSeries &next) {
  const double shift = end_time() - next.start_time();
  for (const WindPoint &p : next.points_) points_.push_back(WindPoint{p.time + shift, p.speed});
}

WindSeries constant_wind(double speed) { return WindSeries({{0.0, speed}}); }

WindSeries ramp_wind(double from, double to, double duration) {
  return WindSeries({{0.0, from}, {duration, to}});
}

// Repeats the previous speed at each new time: (0, 5), (10, 8) becomes (0, 5), (10, 5), (10, 8).
WindSeries step_wind(const std::vector<WindPoint> &steps) {
  std::vector<WindPoint> points;
  for (const WindPoint &s : steps) {
    if (!points.empty()) points.push_back(WindPoint{s.time, points.back().speed});
    points.push_back(s);
  }
  return WindSeries(std::move(points));
}

}  // namespace ostrel::sim
