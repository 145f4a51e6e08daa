/*
 * Generates a turbulent wind series by giving each harmonic of the period an amplitude from
 * kaimal_spectrum and a random phase, then summing them with one inverse FFT. kaimal_wind works in
 * a fixed order: it sizes the series, computes the amplitudes, scales them to the wanted variance,
 * fills the half spectrum and adds the mean speed last. The caller supplies the length scale, for
 * which kaimal_length_scale gives a value from the hub height.
 */
#include "kaimal.hpp"
#include "units.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

#include "inverse_fft.hpp"
#include "random.hpp"

namespace ostrel::sim {

namespace {

constexpr double pi = kPi;

}  // namespace

double kaimal_length_scale(double hubHeight) { return 8.1 * 0.7 * std::min(hubHeight, 60.0); }

double kaimal_spectrum(double f, double sigma, double lengthScale, double meanSpeed) {
  const double timeScale = lengthScale / meanSpeed;
  return 4.0 * sigma * sigma * timeScale / std::pow(1.0 + 6.0 * f * timeScale, 5.0 / 3.0);
}

WindSeries kaimal_wind(const TurbulenceSettings &s) {
  const double sampleCount = std::ceil(s.duration / s.sampleInterval) + 1.0;
  // Compared as a double, before the cast, because casting a value too large for size_t is
  // undefined. The negated form refuses NaN too.
  if (!(sampleCount <= static_cast<double>(maxTurbulenceSamples))) {
    throw std::length_error("turbulent wind of " + std::to_string(s.duration) + " s needs more than " +
                            std::to_string(maxTurbulenceSamples) + " samples");
  }
  const std::size_t samples = static_cast<std::size_t>(sampleCount);
  const std::size_t period = samples - 1;  // samples per period of the series; the last repeats the first
  const double df = 1.0 / (static_cast<double>(period) * s.sampleInterval);
  // 600 s at 0.1 s gives 6001 samples, a period of 6000 and 2999 harmonics, one short of the
  // Nyquist cell 3000. Two samples give none, so the wind stays at the mean speed.
  const std::size_t harmonics = (samples - 2) / 2;  // below the Nyquist frequency
  const double sigma = s.intensity * s.meanSpeed;

  std::vector<double> amplitude(harmonics);
  double variance = 0.0;
  for (std::size_t k = 0; k < harmonics; ++k) {
    const double f = static_cast<double>(k + 1) * df;
    amplitude[k] = std::sqrt(2.0 * kaimal_spectrum(f, sigma, s.lengthScale, s.meanSpeed) * df);
    variance += 0.5 * amplitude[k] * amplitude[k];
  }
  // Zero intensity makes every amplitude zero, and the test then avoids 0/0.
  const double scale = variance > 0.0 ? sigma / std::sqrt(variance) : 0.0;

  // Harmonic k + 1 is a cosine of amplitude scale a_k and a phase from the
  // seed, drawn in order of frequency: half of it in spectrum cell k + 1.
  std::vector<double> speed(samples, 0.0);
  if (harmonics > 0) {
    // Cell 0 stays zero, so the sum has no mean of its own.
    std::vector<std::complex<double>> spectrum(period / 2 + 1, 0.0);
    UniformRandom random(s.seed);
    for (std::size_t k = 0; k < harmonics; ++k) {
      const double phase = 2.0 * pi * random.next();
      spectrum[k + 1] = std::polar(0.5 * scale * amplitude[k], phase);
    }
    const std::vector<double> periodic = inverse_real_fft(std::move(spectrum), period);
    std::copy(periodic.begin(), periodic.end(), speed.begin());
    speed[period] = periodic[0];
  }

  std::vector<WindPoint> points(samples);
  for (std::size_t n = 0; n < samples; ++n) {
    points[n] = WindPoint{static_cast<double>(n) * s.sampleInterval, std::max(0.0, s.meanSpeed + speed[n])};
  }
  return WindSeries(std::move(points));
}

}  // namespace ostrel::sim
