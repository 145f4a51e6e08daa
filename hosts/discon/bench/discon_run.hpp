// A host's run of a Bladed-style controller for the benchmarks: status 0 with
// the parameter file, then status 1 every 0.01 s on measurements around an
// operating point, the last demands fed back as the measured pitch and
// torque. The same harness drives the adapter and any other controller
// library, so their calls see the same records.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "discon.h"
#include "ostrel/pi.hpp"

namespace ostrel::discon::bench {

// Measurements of a turbine around its operating point, step k.
inline void measurements(int k, double &rpm, double &wind) {
  const double x = static_cast<double>(k);
  rpm = 5.0 + 0.3 * std::sin(0.0131 * x);
  wind = 11.0 + 2.0 * std::sin(0.0023 * x);
}

// The swap records of measurements(k) for k = 0 .. kMeasuredSteps - 1, made
// once: a step of the run copies them in and calls, so the time per call is
// the controller's and not the harness's (two sines cost as much as the
// adapter's call).
constexpr int kMeasuredSteps = 4096;
struct MeasurementRecords {
  float rotorSpeed;  // rad/s, records 20 and 21
  float wind;        // m/s, record 27
};
inline const std::vector<MeasurementRecords> &measurement_records() {
  static const std::vector<MeasurementRecords> records = [] {
    std::vector<MeasurementRecords> r(kMeasuredSteps);
    for (int k = 0; k < kMeasuredSteps; ++k) {
      double rpm;
      double wind;
      measurements(k, rpm, wind);
      r[static_cast<std::size_t>(k)] = {static_cast<float>(rpm * (ostrel::kPi / 30.0)),
                                        static_cast<float>(wind)};
    }
    return r;
  }();
  return records;
}

// The float time record stays exact enough below an hour, so the run starts
// anew every 3000 s. The measurements repeat every kMeasuredSteps steps.
class DisconRun {
 public:
  DisconRun(const std::string &parameterFile, DisconFunction *discon)
      : swap_(3300, 0.0f), parameterFile_(parameterFile), discon_(discon) {
    swap_[128] = 3300.0f;  // record 129: the array's size
    swap_[2] = 0.01f;      // record 3: the period
    swap_[48] = static_cast<float>(sizeof message_);
    swap_[60] = 3.0f;      // record 61: blades
    start();
  }
  ~DisconRun() { call(-1, ""); }
  DisconRun(const DisconRun &) = delete;
  DisconRun &operator=(const DisconRun &) = delete;

  void step() {
    if (++k_ >= 300000) {
      call(-1, "");
      start();
      return;
    }
    set_measurements();
    call(1, "");
  }
  int fail() const { return fail_; }
  const char *message() const { return message_; }

 private:
  void start() {
    k_ = 0;
    set_measurements();
    call(0, parameterFile_);
  }
  void set_measurements() {
    const MeasurementRecords &m = records_[static_cast<std::size_t>(k_ % kMeasuredSteps)];
    swap_[1] = static_cast<float>(static_cast<double>(k_) * 0.01);
    swap_[20] = m.rotorSpeed;
    swap_[19] = m.rotorSpeed;
    swap_[26] = m.wind;
  }
  void call(int status, const std::string &inFile) {
    swap_[0] = static_cast<float>(status);
    swap_[49] = static_cast<float>(inFile.size());
    discon_(swap_.data(), &fail_, inFile.c_str(), outName_, message_);
    swap_[3] = swap_[44];  // the measured pitch and torque: the last demands
    swap_[32] = swap_[44];
    swap_[33] = swap_[44];
    swap_[22] = swap_[46];
  }

  const std::vector<MeasurementRecords> &records_ = measurement_records();
  std::vector<float> swap_;
  std::string parameterFile_;
  DisconFunction *discon_;
  int k_ = 0;
  int fail_ = 0;
  char outName_[8] = {};
  char message_[256] = {};
};

}  // namespace ostrel::discon::bench
