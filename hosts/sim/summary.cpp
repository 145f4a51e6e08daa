/*
 * Gathers statistics of a run one step at a time and prints them as a text table. Samples must
 * arrive in time order, because the torque rate is the difference from the sample before. No
 * sample is stored: sums, extremes, region counts and the first trip are enough, so memory does
 * not grow with the run's length. Printing changes none of them.
 */
#include "summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ostrel/supervisor.hpp"

namespace ostrel::sim {

void RunningStatistic::add(double value) {
  sum += value;
  min = std::min(min, value);
  max = std::max(max, value);
  ++count;
}

void Summary::add(const Sample &s) {
  ++steps_;
  // Regions run from 1 to 3, so region 3 counts in element 2.
  ++regionSteps_[s.region - 1];
  rotorSpeed_.add(s.rotorSpeedRpm);
  pitch_.add(s.pitchDeg);
  torque_.add(s.torqueCmd);
  // The first step has no predecessor and gives no rate. A change of 500 N m in 0.01 s counts as
  // 50000 N m/s.
  if (steps_ > 1) torqueRate_.add(std::fabs(s.torqueCmd - previousTorque_) / controlPeriod);
  previousTorque_ = s.torqueCmd;
  aeroPower_.add(s.aeroPower);
  electricalPower_.add(s.electricalPower);
  // A trip may stay set in later samples; only the first one and its time are kept.
  if (s.trip != 0 && trip_ == 0) {
    trip_ = s.trip;
    tripTime_ = s.time;
  }
}

namespace {
std::string row(const char *name, const RunningStatistic &s, double unit) {
  char text[160];
  std::snprintf(text, sizeof text, "%-28s %12.4f %12.4f %12.4f\n", name, s.mean() / unit, s.min / unit,
                s.max / unit);
  return text;
}
}  // namespace

std::string Summary::table() const {
  const double total = static_cast<double>(steps_) * controlPeriod;
  char text[160];
  std::snprintf(text, sizeof text, "Simulated %.2f s in %zu steps of %.2f s\n\n", total, steps_, controlPeriod);
  std::string out = text;
  std::snprintf(text, sizeof text, "%-28s %12s %12s %12s\n", "", "mean", "min", "max");
  out += text;
  out += row("rotor speed (rpm)", rotorSpeed_, 1.0);
  out += row("pitch (deg)", pitch_, 1.0);
  out += row("torque command (MN m)", torque_, 1e6);
  out += row("torque rate, |dQ/dt| (MN m/s)", torqueRate_, 1e6);
  out += row("aerodynamic power (MW)", aeroPower_, 1e6);
  out += row("electrical power (MW)", electricalPower_, 1e6);
  out += "\n";
  for (int region = 1; region <= 3; ++region) {
    const double seconds = region_time(region);
    // Without any steps the total is 0, and the share is given as 0 instead of dividing by it.
    std::snprintf(text, sizeof text, "time in region %d %23.2f s %8.1f %%\n", region, seconds,
                  total > 0.0 ? 100.0 * seconds / total : 0.0);
    out += text;
  }
  if (supervised_) {
    if (trip_ == 0) {
      out += "supervisor                  no trip\n";
    } else {
      std::snprintf(text, sizeof text, "supervisor                  tripped at %.2f s: %s; shut down\n", tripTime_,
                    ostrel::trip_name(static_cast<ostrel::Trip>(trip_)));
      out += text;
    }
  }
  return out;
}

}  // namespace ostrel::sim
