// Turbulent longitudinal wind at hub height with the Kaimal spectrum
//   S(f) = 4 sigma^2 (L / V) / (1 + 6 f L / V)^(5/3),
// sigma = TI x V, integral length scale L = 8.1 Lambda with the turbulence
// scale parameter Lambda = 0.7 min(z_hub, 60 m) (340.2 m for hubs at 60 m or
// higher).
//
// The series is a sum of cosines at the harmonics f_k = k / T of its length T
// up to the Nyquist frequency of its sample interval, with amplitudes
// sqrt(2 S(f_k) df) and phases drawn uniformly from the seed. The amplitudes
// are then scaled so that the series' variance is exactly sigma^2 (the
// spectrum above the Nyquist frequency and below 1/T is left out otherwise).
// Speeds below zero are set to zero.
//
// The sum is taken by an inverse real FFT (FFTW) of the harmonics' phasors,
// in O(n log n): an hour of wind takes milliseconds. It is the sum of cosines
// term by term, to rounding: the same seed gives the same phases and a series
// equal to the direct sum within about 1e-12 m/s, though not bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wind_series.hpp"

namespace ostrel::sim {

struct TurbulenceSettings {
  double meanSpeed;            // m/s
  double intensity;            // sigma / mean
  double lengthScale;          // m
  double duration;             // s
  double sampleInterval = 0.1; // s
  std::uint64_t seed = 1;
};

// The longest series generated: 10 days of 0.1 s samples (about 140 MB).
constexpr std::size_t maxTurbulenceSamples = 8640001;

double kaimal_length_scale(double hubHeight);

double kaimal_spectrum(double frequency, double sigma, double lengthScale, double meanSpeed);

// Throws std::length_error for a series of more than maxTurbulenceSamples.
WindSeries kaimal_wind(const TurbulenceSettings &settings);

}  // namespace ostrel::sim
