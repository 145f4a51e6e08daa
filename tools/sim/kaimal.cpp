/*
 * Synthesizes a turbulent wind series as a sum of cosines. The spectrum gives each harmonic its
 * amplitude, a common factor brings the total variance to sigma squared, and seeded random phases
 * make the series repeatable. The sum is added to the mean speed and returned as evenly spaced
 * points.
 */
#include "kaimal.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "random.hpp"

namespace ostrel::sim {

namespace {
constexpr double pi = 3.14159265358979323846;
}

// Grows with height up to 60 m, then stays: 30 m gives 170.1 m, 60 m and above 340.2 m.
double kaimal_length_scale(double hubHeight) { return 8.1 * 0.7 * std::min(hubHeight, 60.0); }

double kaimal_spectrum(double f, double sigma, double lengthScale, double meanSpeed) {
  const double timeScale = lengthScale / meanSpeed;
  return 4.0 * sigma * sigma * timeScale / std::pow(1.0 + 6.0 * f * timeScale, 5.0 / 3.0);
}

WindSeries kaimal_wind(const TurbulenceSettings &s) {
  const std::size_t samples = static_cast<std::size_t>(std::ceil(s.duration / s.sampleInterval)) + 1;
  const double period = static_cast<double>(samples - 1) * s.sampleInterval;
  const double df = 1.0 / period;
  // For 600 s at 0.1 s there are 6001 samples and 2999 harmonics; number 3000 would be the Nyquist
  // frequency itself.
  const std::size_t harmonics = (samples - 2) / 2;  // below the Nyquist frequency
  const double sigma = s.intensity * s.meanSpeed;

  std::vector<double> amplitude(harmonics);
  double variance = 0.0;
  for (std::size_t k = 0; k < harmonics; ++k) {
    const double f = static_cast<double>(k + 1) * df;
    // A cosine of amplitude a has variance a * a / 2, hence the factor 2.
    amplitude[k] = std::sqrt(2.0 * kaimal_spectrum(f, sigma, s.lengthScale, s.meanSpeed) * df);
    variance += 0.5 * amplitude[k] * amplitude[k];
  }
  const double scale = variance > 0.0 ? sigma / std::sqrt(variance) : 0.0;

  // Each harmonic is a unit phasor turned by a fixed angle per sample.
  std::vector<double> speed(samples, 0.0);
  UniformRandom random(s.seed);
  for (std::size_t k = 0; k < harmonics; ++k) {
    // One draw per harmonic in rising order; changing that order changes the wind for a given
    // seed.
    const double phase = 2.0 * pi * random.next();
    const double turn = 2.0 * pi * static_cast<double>(k + 1) * df * s.sampleInterval;
    const double turnRe = std::cos(turn);
    const double turnIm = std::sin(turn);
    double re = std::cos(phase);
    double im = std::sin(phase);
    const double a = scale * amplitude[k];
    for (std::size_t n = 0; n < samples; ++n) {
      speed[n] += a * re;
      // Held aside because the next line still needs the old re.
      const double nextRe = re * turnRe - im * turnIm;
      im = re * turnIm + im * turnRe;
      re = nextRe;
    }
  }

  std::vector<WindPoint> points(samples);
  for (std::size_t n = 0; n < samples; ++n) {
    points[n] = WindPoint{static_cast<double>(n) * s.sampleInterval, std::max(0.0, s.meanSpeed + speed[n])};
  }
  return WindSeries(std::move(points));
}

}  // namespace ostrel::sim
