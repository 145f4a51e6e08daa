// Progress of a long run on a terminal: a percentage, the simulated time and
// the speed against real time, on standard error (never in the outputs),
// rewritten in place a few times a second. Silent when standard error is not
// a terminal.
#pragma once

#include <chrono>
#include <cstdint>

#include "hosts/common/partial_files.hpp"

namespace ostrel::sim {

class ProgressLine {
 public:
  explicit ProgressLine(std::uint64_t steps, bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // Called once per step; cheap between updates. Also keeps the count that
  // a message after Ctrl-C gives.
  void step(std::uint64_t done) {
    ostrel::host::set_progress(done);
    if (done >= nextCheck_) update(done);
  }
  // Clears the line.
  void finish();

 private:
  void update(std::uint64_t done);

  std::uint64_t steps_;
  bool enabled_;
  bool shown_ = false;
  std::uint64_t nextCheck_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
};

// Whether standard error is a terminal.
bool standard_error_is_terminal();

}  // namespace ostrel::sim
