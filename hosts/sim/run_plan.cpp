/*
 * Works out the cost of a run from its duration before anything is simulated. plan_run checks the
 * duration and fills a RunPlan, describe turns that plan into a line for the user, and
 * check_csv_limit compares its size bound with a limit. Both refusals are thrown as RunTooLarge.
 */
#include "run_plan.hpp"

#include <cmath>
#include <cstdio>

#include "csv_writer.hpp"
#include "option_ranges.hpp"
#include "simulation.hpp"

namespace ostrel::sim {

namespace {
std::string plain(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}
}  // namespace

RunPlan plan_run(double duration, unsigned writeEvery, bool withTrip) {
  // Bounded before any step: a wind file or steps that end at 9.3e16 s
  // would otherwise overflow the counts below and run for years.
  if (!(duration <= durationRange.highest)) {
    // A NaN duration also ends here, because the test is a negated <=.
    throw RunTooLarge("the run would simulate " + plain(duration) + " s, more than the " +
                      plain(durationRange.highest) + " s a run may (1e9 steps): give a shorter --duration");
  }
  if (!(duration >= durationRange.lowest)) {
    throw RunTooLarge("the run would simulate " + plain(duration) + " s, less than one step of " +
                      plain(controlPeriod) + " s: give a longer --duration");
  }
  const std::uint64_t steps = step_count(duration);
  // Division rounded up: 10 steps with writeEvery = 3 give 9 / 3 + 1 = 4 rows. Zero steps are
  // handled apart because steps - 1 would wrap around. writeEvery must not be 0.
  const std::uint64_t dataRows = steps == 0 ? 0 : (steps - 1) / writeEvery + 1;
  const std::uint64_t rowBytes = CsvWriter::longest_row(duration, withTrip);
  // The header line adds one to the row count, and its bytes are added separately because it is
  // not sized like a data row.
  return RunPlan{duration, steps, dataRows + 1, CsvWriter::header_size(withTrip) + dataRows * rowBytes};
}

std::string describe(const RunPlan &plan) {
  return plain(plan.duration) + " s simulated in " + std::to_string(plan.steps) + " steps of " +
         plain(controlPeriod) + " s; ostrel-sim.csv: " + std::to_string(plan.csvRows) + " rows, at most " +
         size_text(plan.csvBytesAtMost);
}

void check_csv_limit(const RunPlan &plan, std::uint64_t limit) {
  // A size exactly at the limit is accepted.
  if (plan.csvBytesAtMost <= limit) return;
  throw RunTooLarge("the run would write a CSV of up to " + size_text(plan.csvBytesAtMost) + " (" +
                    std::to_string(plan.csvRows) + " rows for " + plain(plan.duration) +
                    " s), above the limit of " + size_text(limit) +
                    ": shorten --duration, write fewer rows with --write-every, or raise --max-csv-size");
}

std::string size_text(std::uint64_t bytes) {
  const char *units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Units are decimal, and the second condition stops at the last one, so the index stays inside
  // the array.
  while (value >= 1000.0 && unit + 1 < sizeof units / sizeof units[0]) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    // One decimal is kept only below 10: 4000000000 bytes gives "4.0 GB", 12600000000 gives "13
    // GB".
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  }
  return text;
}

}  // namespace ostrel::sim
