// The turbulence's inverse FFT: the saved plan data gives the very series a
// fresh plan gives, and the series of today's seeds and lengths keep their
// bits (digests of every sample's time and speed bit patterns).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inverse_fft.hpp"
#include "kaimal.hpp"
#include "saved_plans.hpp"

namespace ostrel::sim {
namespace {

// FNV-1a over the bytes of every point.
std::uint64_t digest(const WindSeries &w) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const WindPoint &p : w.points()) {
    unsigned char bytes[sizeof(WindPoint)];
    std::memcpy(bytes, &p, sizeof p);
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ULL;
  }
  return h;
}

WindSeries turbulence(std::uint64_t seed, double duration, double mean, double intensity) {
  TurbulenceSettings s{mean, intensity, kaimal_length_scale(150.0), duration};
  s.seed = seed;
  return kaimal_wind(s);
}

struct KnownSeries {
  std::uint64_t seed;
  double duration;
  double mean;
  double intensity;
  std::uint64_t digest;
};

// Digests of the series as the simulator made them before its plans were
// saved (fresh FFTW_ESTIMATE plans on an x86-64 with AVX, Debian's FFTW
// 3.3.10); the saved plans must not change a bit.
const KnownSeries known[] = {
    {1, 600.0, 12.0, 0.15, 0xad147f506f3e7e95ULL},  {7, 600.0, 18.0, 0.12, 0xdb652b695d1f09bdULL},
    {1, 3600.0, 12.0, 0.15, 0x3748464df7879a4bULL}, {3, 660.0, 8.0, 0.2, 0x042b7ccf474f101fULL},
    {5, 123.4, 12.0, 0.15, 0x2aee98c6dd4eaee5ULL},  {2, 7200.0, 11.0, 0.17, 0xc9cdd86db53c74d5ULL},
};

TEST(TurbulencePlan, SeriesKeepTheirBits) {
  for (const KnownSeries &k : known) {
    const std::uint64_t d = digest(turbulence(k.seed, k.duration, k.mean, k.intensity));
    EXPECT_EQ(d, k.digest) << "seed " << k.seed << ", " << k.duration << " s: 0x" << std::hex << d;
  }
}

// Every saved length: the saved data is taken, and its plan computes the
// same bits as a plan made from nothing.
TEST(TurbulencePlan, SavedPlanComputesWhatAFreshPlanComputes) {
  const std::vector<std::size_t> lengths = saved_plan_lengths();
  ASSERT_FALSE(lengths.empty());
  for (std::size_t m : lengths) {
    std::vector<std::complex<double>> spectrum(m / 2 + 1);
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
      spectrum[k] = std::complex<double>(1.0 / static_cast<double>(k), 0.5 / static_cast<double>(k + 3));
    }
    InverseFftPlanning how;
    const std::vector<double> saved = inverse_real_fft(spectrum, m, &how);
    ASSERT_TRUE(how.usedSavedPlan) << "length " << m << ": the saved plan data was refused (another FFTW?)";
    const std::vector<double> fresh = inverse_real_fft_fresh_plan(spectrum, m);
    ASSERT_EQ(saved.size(), fresh.size());
    EXPECT_EQ(std::memcmp(saved.data(), fresh.data(), saved.size() * sizeof(double)), 0) << "length " << m;
  }
}

// The saved data is what the planner gives today: a different FFTW (or a
// changed plan flag) shows here, and tools/make_saved_plans regenerates it.
TEST(TurbulencePlan, SavedDataIsTodaysPlannerOutput) {
  for (std::size_t m : {std::size_t{6000}, std::size_t{36000}}) {
    EXPECT_EQ(fresh_plan_data(m), std::string(saved_plan_data(m))) << "length " << m;
  }
}

TEST(TurbulencePlan, OtherLengthsAreSimplyPlanned) {
  EXPECT_EQ(saved_plan_data(1234), nullptr);
  const std::vector<std::complex<double>> spectrum(1234 / 2 + 1, std::complex<double>(0.25, -0.5));
  InverseFftPlanning how;
  const std::vector<double> series = inverse_real_fft(spectrum, 1234, &how);
  EXPECT_FALSE(how.usedSavedPlan);
  const std::vector<double> fresh = inverse_real_fft_fresh_plan(spectrum, 1234);
  EXPECT_EQ(std::memcmp(series.data(), fresh.data(), series.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace ostrel::sim
