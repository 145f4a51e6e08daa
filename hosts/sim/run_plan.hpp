// What a run will do, stated before it starts: the simulated time, the
// number of steps and the size of the CSV, so that a duration given in the
// wrong unit shows at once and a run that would fill the disk is refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ostrel::sim {

// A run beyond the CSV limit; the message says how to shorten or allow it.
class RunTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunPlan {
  double duration;           // s
  std::uint64_t steps;
  std::uint64_t csvRows;     // header included
  std::uint64_t csvBytesAtMost;
};

constexpr std::uint64_t defaultCsvLimit = 4000000000ULL;  // bytes

RunPlan plan_run(double duration, unsigned writeEvery, bool withTrip = false);

// "3480 s simulated in 348000 steps of 0.01 s; ostrel-sim.csv: 348001 rows, at most 63 MB"
std::string describe(const RunPlan &plan);

// Throws RunTooLarge when the CSV could exceed `limit` bytes.
void check_csv_limit(const RunPlan &plan, std::uint64_t limit);

// A size in bytes for people: "950 kB", "63 MB", "4 GB", "12.6 GB".
std::string size_text(std::uint64_t bytes);

}  // namespace ostrel::sim
