// Kaimal turbulence: a seed fixes the series bit for bit, and a long series
// has the mean, spread and spectrum it was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <algorithm>
#include <vector>

#include "kaimal.hpp"
#include "ostrel/pi.hpp"

namespace ostrel::sim {
namespace {

// Mean 12 m/s and intensity 0.15 give a standard deviation of 1.8 m/s, which the tests below rely
// on.
TurbulenceSettings settings(std::uint64_t seed, double duration = 600.0) {
  TurbulenceSettings s{12.0, 0.15, kaimal_length_scale(150.0), duration};
  s.seed = seed;
  return s;
}

bool same_bits(const WindSeries &a, const WindSeries &b) {
  const auto &p = a.points();
  const auto &q = b.points();
  // Sizes are compared first, so memcmp cannot read past the shorter series. Times are compared
  // along with speeds.
  return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(WindPoint)) == 0;
}

TEST(Kaimal, LengthScaleOfTallHubs) {
  EXPECT_DOUBLE_EQ(kaimal_length_scale(150.0), 340.2);
  EXPECT_DOUBLE_EQ(kaimal_length_scale(60.0), 340.2);
  // Below 60 m the scale follows the height: 8.1 x 21 = 170.1 m. From 60 m up it stays at 8.1 x 42
  // = 340.2 m.
  EXPECT_DOUBLE_EQ(kaimal_length_scale(30.0), 8.1 * 0.7 * 30.0);
}

TEST(Kaimal, SameSeedSameSeriesOtherSeedOtherSeries) {
  // Two separate calls must agree, so no generator state may carry over from one call to the next.
  EXPECT_TRUE(same_bits(kaimal_wind(settings(7)), kaimal_wind(settings(7))));
  const WindSeries a = kaimal_wind(settings(7));
  const WindSeries b = kaimal_wind(settings(8));
  ASSERT_EQ(a.points().size(), b.points().size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.points().size(); ++i) {
    differing += std::memcmp(&a.points()[i].speed, &b.points()[i].speed, sizeof(double)) != 0;
  }
  // Nine tenths rather than all, since single samples may coincide, for instance where both are
  // cut off at 0.
  EXPECT_GT(differing, a.points().size() * 9 / 10);
}

// The series as a sum of cosines, one harmonic at a time (O(n^2)): what the
// inverse FFT must give, to rounding.
std::vector<double> direct_sum_of_cosines(const TurbulenceSettings &s) {
  const double pi = ostrel::kPi;
  // Both ends are sampled, and the last sample repeats the first one period later. 60 s at 0.1 s
  // give 601 samples, a period of 600 intervals and 299 harmonics, which leaves out the one at
  // half the sampling rate.
  const std::size_t samples = static_cast<std::size_t>(std::ceil(s.duration / s.sampleInterval)) + 1;
  const double df = 1.0 / (static_cast<double>(samples - 1) * s.sampleInterval);
  const std::size_t harmonics = (samples - 2) / 2;
  const double sigma = s.intensity * s.meanSpeed;
  std::vector<double> amplitude(harmonics);
  double variance = 0.0;
  for (std::size_t k = 0; k < harmonics; ++k) {
    // A cosine of amplitude a has variance a^2 / 2, so this amplitude gives the harmonic the
    // spectrum's share S df.
    amplitude[k] = std::sqrt(2.0 * kaimal_spectrum(static_cast<double>(k + 1) * df, sigma, s.lengthScale,
                                                   s.meanSpeed) * df);
    variance += 0.5 * amplitude[k] * amplitude[k];
  }
  // A finite set of harmonics does not hold exactly sigma^2; the common factor restores it without
  // changing the spectrum's shape.
  const double scale = sigma / std::sqrt(variance);
  std::vector<double> speed(samples, s.meanSpeed);
  std::mt19937_64 engine(s.seed);
  for (std::size_t k = 0; k < harmonics; ++k) {
    // The top 53 bits times 2^-53 give a number in [0, 1). One draw is made per harmonic, lowest
    // first; in another order the phases would belong to other harmonics and the series would not
    // match.
    const double phase = 2.0 * pi * (static_cast<double>(engine() >> 11) * 0x1.0p-53);
    for (std::size_t n = 0; n < samples; ++n) {
      // The remainder takes off whole turns in integers, which keeps the angle below 2 pi and the
      // cosine accurate for large k and n.
      const double angle = 2.0 * pi * static_cast<double>((k + 1) * n % (samples - 1)) /
                           static_cast<double>(samples - 1);
      speed[n] += scale * amplitude[k] * std::cos(phase + angle);
    }
  }
  // A wide fluctuation could take the sum below zero; the wind speed stops at 0.
  for (double &v : speed) v = std::max(0.0, v);
  return speed;
}

TEST(Kaimal, TheSeriesIsTheSumOfCosinesOfItsHarmonics) {
  // even, odd and prime numbers of samples per period
  for (double duration : {60.0, 60.1, 60.3, 1.0, 0.3}) {
    SCOPED_TRACE(duration);
    const TurbulenceSettings s = settings(11, duration);
    const WindSeries w = kaimal_wind(s);
    const std::vector<double> expected = direct_sum_of_cosines(s);
    ASSERT_EQ(w.points().size(), expected.size());
    double largest = 0.0;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      largest = std::max(largest, std::fabs(w.points()[n].speed - expected[n]));
    }
    // One check on the largest difference instead of one per sample; the tolerance leaves room for
    // the rounding of two different summations.
    EXPECT_LT(largest, 1e-9);
  }
}

TEST(Kaimal, SeriesLongerThanTenDaysIsRefused) {
  // Ten days are 864000 s; this is just 0.2 s more.
  EXPECT_THROW(kaimal_wind(settings(1, 864000.2)), std::length_error);
}

TEST(Kaimal, LongSeriesHasTheRequestedMeanAndSpread) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    const WindSeries w = kaimal_wind(settings(seed, 3600.0));
    double sum = 0.0, squares = 0.0;
    const auto &p = w.points();
    for (const WindPoint &x : p) sum += x.speed;
    // Harmonics cancel over a whole period, so only the repeated last sample and the cut at 0 can
    // move the mean from 12.
    const double mean = sum / static_cast<double>(p.size());
    for (const WindPoint &x : p) squares += (x.speed - mean) * (x.speed - mean);
    const double sigma = std::sqrt(squares / static_cast<double>(p.size()));
    EXPECT_NEAR(mean, 12.0, 0.1) << "seed " << seed;
    EXPECT_NEAR(sigma, 0.15 * 12.0, 0.1 * 0.15 * 12.0) << "seed " << seed;
  }
}

TEST(Kaimal, SlowFluctuationsCarryMostOfTheVariance) {
  // Kaimal: the share of the variance below f is 1 - (1 + 6 f L / V)^(-2/3),
  // about 0.73 below 0.05 Hz at 12 m/s and L = 340.2 m. Averaging over 20 s
  // windows (a low-pass near 0.05 Hz) keeps roughly that share.
  const WindSeries w = kaimal_wind(settings(5, 3600.0));
  const auto &p = w.points();
  const std::size_t window = 200;  // 20 s of 0.1 s samples
  double total = 0.0, slow = 0.0;
  for (const WindPoint &x : p) total += (x.speed - 12.0) * (x.speed - 12.0);
  std::size_t windows = 0;
  // Only whole windows count: 3600 s give 36001 samples, hence 180 windows and one sample left
  // over.
  for (std::size_t start = 0; start + window <= p.size(); start += window, ++windows) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + window; ++i) sum += p[i].speed - 12.0;
    slow += (sum / window) * (sum / window);
  }
  const double share = (slow / windows) / (total / p.size());
  EXPECT_GT(share, 0.5);
  EXPECT_LT(share, 0.9);
}

TEST(Kaimal, ZeroIntensityIsTheMeanWind) {
  TurbulenceSettings s = settings(1, 60.0);
  s.intensity = 0.0;
  const WindSeries calm = kaimal_wind(s);
  // Exact equality also rejects the NaN that scaling by a zero variance would give.
  for (const WindPoint &p : calm.points()) EXPECT_EQ(p.speed, 12.0);
}

}  // namespace
}  // namespace ostrel::sim
