// Runs the exported library for bench/callgrind.sh:
//   step_driver CASE COUNT
// CASE is steady-below, steady-above, changing, worst-case (initialize, warm up,
// then COUNT steps) or initialize (COUNT initializations). Counting the
// instructions of COUNT and of 2 COUNT and taking the difference gives the cost
// of COUNT operations without the start-up and the warm-up.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Ostrel.h"
#include "operating_inputs.hpp"

namespace {

using ostrel::bench::Measurement;

void run(const std::vector<Measurement> &sequence, int warmUpSteps, long count) {
  Ostrel_initialize();
  std::size_t k = 0;
  for (long i = 0; i < warmUpSteps + count; ++i) {
    Ostrel_U.RotorSpeed = sequence[k].rotorSpeed;
    Ostrel_U.WindSpeed = sequence[k].windSpeed;
    Ostrel_step();
    k = (k + 1 == sequence.size()) ? 0 : k + 1;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: step_driver steady-below|steady-above|changing|worst-case|initialize COUNT\n");
    return 2;
  }
  const std::string which = argv[1];
  char *end = nullptr;
  const long count = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || count < 0) {
    std::fprintf(stderr, "step_driver: COUNT must be a non-negative integer, not '%s'\n", argv[2]);
    return 2;
  }
  const int warmUp = ostrel::bench::kWarmUpSteps;
  if (which == "steady-below") {
    run({ostrel::bench::steady_below_rated()}, warmUp, count);
  } else if (which == "steady-above") {
    run({ostrel::bench::steady_above_rated()}, warmUp, count);
  } else if (which == "changing") {
    try {
      run(ostrel::bench::recorded_trajectory(OSTREL_TRAJECTORY_FILE), 0, count);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "step_driver: %s\n", e.what());
      return 1;
    }
  } else if (which == "worst-case") {
    run(ostrel::bench::worst_case_cycle(), warmUp, count);
  } else if (which == "initialize") {
    for (long i = 0; i < count; ++i) {
      Ostrel_initialize();
    }
  } else {
    std::fprintf(stderr, "step_driver: unknown case '%s'\n", which.c_str());
    return 2;
  }
  std::printf("%s %ld: PitchCmd %.17g TorqueCmd %.17g\n", which.c_str(), count, Ostrel_Y.PitchCmd, Ostrel_Y.TorqueCmd);
  return 0;
}
