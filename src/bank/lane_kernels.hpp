// The bank's step over controllers [begin, end) at each lane width; the
// widths above one exist on x86-64 only and run where the processor has them
// (lane_width.cpp tells).
#pragma once

#include <cstddef>

#include "ostrel/bank.hpp"
#include "ostrel/parameter_set.hpp"

namespace ostrel {
namespace bank {

// The measurements and commands of a step, one entry per controller.
struct StepArrays {
  const double *rotorRpm;
  const double *windMps;
  double *pitchDeg;
  double *torqueNm;
};

void step_lanes_1(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end);
void step_lanes_4(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end);
void step_lanes_8(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end);

// Whether the processor runs `lanes` (1, 4 or 8) controllers per instruction:
// 4 needs AVX2, 8 AVX-512F.
bool runs_lane_count(unsigned lanes);
// 8, 4 or 1: the widest it runs.
unsigned widest_lane_count();

}  // namespace bank
}  // namespace ostrel
