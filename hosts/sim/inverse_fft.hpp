// The inverse real FFT that sums the turbulence's harmonics, and the saved
// plan data that spares each run FFTW's planner.
//
// A plan is made with FFTW_ESTIMATE | FFTW_UNALIGNED: chosen by counting
// operations, never by timing the machine, so every run picks the same plan.
// Finding it still costs the planner about 65 million instructions for 6000
// points, more than the simulation of 600 s itself. For the lengths of
// whole minutes up to an hour the planner's result (FFTW's "wisdom") is
// saved in saved_plans.cpp and handed to FFTW before planning: the same
// plan, found at once. Should FFTW refuse the saved data (another FFTW
// version), the planner finds the plan as before.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace ostrel::sim {

struct InverseFftPlanning {
  bool usedSavedPlan = false;
};

// sum_k c_k e^{2 pi i k n / m} for n = 0 .. m-1 from the spectrum c_0 .. c_{m/2}
// (the other half is its mirror), which is sum_k 2 |c_k| cos(2 pi k n / m + arg c_k).
// `how`, when given, tells whether the saved plan data was taken.
std::vector<double> inverse_real_fft(std::vector<std::complex<double>> spectrum, std::size_t m,
                                     InverseFftPlanning *how = nullptr);

// The same transform from a plan the planner makes from nothing.
std::vector<double> inverse_real_fft_fresh_plan(std::vector<std::complex<double>> spectrum, std::size_t m);

// The planner's result for length m as FFTW exports it: what saved_plans.cpp
// holds for its lengths.
std::string fresh_plan_data(std::size_t m);

}  // namespace ostrel::sim
