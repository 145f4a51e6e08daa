/*
 * Runs complex-to-real inverse transforms through FFTW, with a plan guided by saved wisdom or made
 * afresh, and can export wisdom for a given length. Wisdom is state shared by the whole process,
 * so it is cleared before planning and again afterwards. That order keeps one call from
 * influencing the next, and calls must not overlap between threads.
 */
#include "inverse_fft.hpp"

#include <fftw3.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "saved_plans.hpp"

namespace ostrel::sim {

namespace {

// Estimating leaves the arrays untouched while planning, which matters because the spectrum is
// already filled by then. The unaligned flag is needed since vector storage promises no SIMD
// alignment.
constexpr unsigned planFlags = FFTW_ESTIMATE | FFTW_UNALIGNED;

struct PlanDeleter {
  void operator()(fftw_plan_s *plan) const { fftw_destroy_plan(plan); }
};
using Plan = std::unique_ptr<fftw_plan_s, PlanDeleter>;

// Plans from the wisdom FFTW holds (none, or what was just imported), then
// forgets it, so that no plan depends on an earlier one in the process.
Plan make_plan(std::vector<std::complex<double>> &spectrum, std::vector<double> &series, std::size_t m) {
  Plan plan(fftw_plan_dft_c2r_1d(static_cast<int>(m), reinterpret_cast<fftw_complex *>(spectrum.data()),
                                 series.data(), planFlags));
  fftw_forget_wisdom();
  if (!plan) throw std::runtime_error("FFTW could not plan an inverse transform of length " + std::to_string(m));
  return plan;
}

std::vector<double> transform(std::vector<std::complex<double>> &spectrum, std::size_t m, bool useSaved,
                              InverseFftPlanning *how) {
  std::vector<double> series(m, 0.0);
  fftw_forget_wisdom();
  const char *saved = useSaved ? saved_plan_data(m) : nullptr;
  // A failed import is no error: planning goes on without wisdom, and the caller learns of it
  // through usedSavedPlan.
  const bool imported = saved != nullptr && fftw_import_wisdom_from_string(saved) != 0;
  if (how != nullptr) how->usedSavedPlan = imported;
  const Plan plan = make_plan(spectrum, series, m);
  fftw_execute(plan.get());
  return series;
}

}  // namespace

// The spectrum needs m / 2 + 1 entries. It is taken by value because this kind of transform may
// overwrite its input. The result is not divided by m: a lone 1 in the first entry gives a series
// of ones.
std::vector<double> inverse_real_fft(std::vector<std::complex<double>> spectrum, std::size_t m,
                                     InverseFftPlanning *how) {
  return transform(spectrum, m, true, how);
}

std::vector<double> inverse_real_fft_fresh_plan(std::vector<std::complex<double>> spectrum, std::size_t m) {
  return transform(spectrum, m, false, nullptr);
}

std::string fresh_plan_data(std::size_t m) {
  std::vector<std::complex<double>> spectrum(m / 2 + 1);
  std::vector<double> series(m);
  fftw_forget_wisdom();
  // Flags and transform kind must equal those in make_plan for the exported wisdom to apply there.
  // That function is not called here because it forgets the wisdom before it could be exported.
  Plan plan(fftw_plan_dft_c2r_1d(static_cast<int>(m), reinterpret_cast<fftw_complex *>(spectrum.data()),
                                 series.data(), planFlags));
  if (!plan) throw std::runtime_error("FFTW could not plan an inverse transform of length " + std::to_string(m));
  char *text = fftw_export_wisdom_to_string();
  fftw_forget_wisdom();
  if (text == nullptr) throw std::runtime_error("FFTW could not export its plan data");
  std::string data(text);
  std::free(text);
  return data;
}

}  // namespace ostrel::sim
