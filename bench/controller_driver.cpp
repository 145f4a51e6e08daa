// Runs ostrel::Controller on a loaded parameter set for bench/callgrind.sh:
//   controller_driver SET CASE COUNT
// SET is copy (a copy of the built-in set, as a set read from its file is) or
// schedule (the same with a pitch-gain schedule of 8 points whose gains are
// the built-in ones, Kp 1 and Ki PitchIntegralGain); CASE as step_driver's.
// The counted entry point is driver_step: one unguarded step with its
// signals, what a simulator calls inside its own IEEE environment scope.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "operating_inputs.hpp"
#include "ostrel/controller.hpp"

namespace {

using ostrel::bench::Measurement;

ostrel::ParameterSet with_schedule(ostrel::ParameterSet set) {
  ostrel::PitchSchedule &p = set.pitchSchedule;
  p.PitchSchedule_points = 8U;
  for (uint32_t k = 0; k < p.PitchSchedule_points; ++k) {
    p.PitchSchedule_bp[k] = 3.0 + 3.0 * k;  // 3 .. 24 m/s
    p.PitchProportionalGain_table[k] = 1.0;
    p.PitchIntegralGain_table[k] = set.scalars.PitchIntegralGain;
  }
  return set;
}

}  // namespace

// not inlined, and (gcc) not specialised on the one controller: the counted call as any host makes it
#if defined(__clang__)
#define OSTREL_COUNTED_ENTRY __attribute__((noinline))
#else
#define OSTREL_COUNTED_ENTRY __attribute__((noinline, noclone))
#endif

extern "C" OSTREL_COUNTED_ENTRY double driver_step(ostrel::Controller &c, double rotorSpeed, double windSpeed) {
  const ostrel::StepResult r = c.step_unguarded(rotorSpeed, windSpeed);
  return r.commands.torqueNm;
}

namespace {

void run(ostrel::Controller &c, const std::vector<Measurement> &sequence, int warmUpSteps, long count) {
  const ostrel::IeeeEnvironment ieee;
  c.initialize();
  std::size_t k = 0;
  for (long i = 0; i < warmUpSteps + count; ++i) {
    driver_step(c, sequence[k].rotorSpeed, sequence[k].windSpeed);
    k = (k + 1 == sequence.size()) ? 0 : k + 1;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: controller_driver copy|schedule steady-below|steady-above|changing|worst-case COUNT\n");
    return 2;
  }
  const std::string set = argv[1];
  const std::string which = argv[2];
  char *end = nullptr;
  const long count = std::strtol(argv[3], &end, 10);
  if (*end != '\0' || count < 0 || (set != "copy" && set != "schedule")) {
    std::fprintf(stderr, "controller_driver: SET copy or schedule, COUNT a non-negative integer\n");
    return 2;
  }
  const ostrel::ParameterSet copy = ostrel::builtin_parameters();
  static ostrel::Controller c(set == "copy" ? copy : with_schedule(copy));
  const int warmUp = ostrel::bench::kWarmUpSteps;
  if (which == "steady-below") {
    run(c, {ostrel::bench::steady_below_rated()}, warmUp, count);
  } else if (which == "steady-above") {
    run(c, {ostrel::bench::steady_above_rated()}, warmUp, count);
  } else if (which == "changing") {
    try {
      run(c, ostrel::bench::recorded_trajectory(OSTREL_TRAJECTORY_FILE), 0, count);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "controller_driver: %s\n", e.what());
      return 1;
    }
  } else if (which == "worst-case") {
    run(c, ostrel::bench::worst_case_cycle(), warmUp, count);
  } else {
    std::fprintf(stderr, "controller_driver: unknown case '%s'\n", which.c_str());
    return 2;
  }
  std::printf("%s %s %ld: PitchCmd %.17g TorqueCmd %.17g\n", set.c_str(), which.c_str(), count,
              c.outputs().PitchCmd, c.outputs().TorqueCmd);
  return 0;
}
