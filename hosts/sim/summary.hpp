// Statistics of a run over every step: time in each operating region and the
// mean, minimum and maximum of rotor speed, pitch, torque, its rate and power.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "simulation.hpp"

namespace ostrel::sim {

struct RunningStatistic {
  double sum = 0.0;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  std::size_t count = 0;

  void add(double value);
  double mean() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
};

class Summary {
 public:
  // supervised: the table ends with whether and when the supervisor tripped.
  explicit Summary(bool supervised = false) : supervised_(supervised) {}
  void add(const Sample &sample);
  std::string table() const;

  double region_time(int region) const { return static_cast<double>(regionSteps_[region - 1]) * controlPeriod; }
  const RunningStatistic &rotor_speed() const { return rotorSpeed_; }
  const RunningStatistic &electrical_power() const { return electricalPower_; }

 private:
  std::size_t steps_ = 0;
  std::size_t regionSteps_[3] = {0, 0, 0};
  RunningStatistic rotorSpeed_, pitch_, torque_, torqueRate_, aeroPower_, electricalPower_;
  double previousTorque_ = 0.0;
  bool supervised_;
  std::uint32_t trip_ = 0;  // the first trip seen
  double tripTime_ = 0.0;   // s, the step that tripped
};

}  // namespace ostrel::sim
