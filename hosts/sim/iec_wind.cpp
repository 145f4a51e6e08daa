/*
 * Computes turbine class figures, turbulence deviations and gust sizes in closed form, and samples
 * two deterministic events into wind series. The class record feeds the deviation and gust
 * formulas; the gust speed is then passed by the caller to the event builder. Both builders put a
 * hub-wind point at time zero ahead of the sampled event, which is shifted to its start time.
 */
#include "iec_wind.hpp"
#include "units.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace ostrel::sim {

namespace {

constexpr double pi = kPi;

// Points at eventSampleInterval over [0, length] of the event, shifted to
// `start`; the event's last value is exact at its end.
template <class Shape>
std::vector<WindPoint> event_points(double start, double length, Shape shape) {
  // A length of 10.5 s gives 210 intervals and so 211 points. Each time is a multiple of the
  // interval, not a running sum, so rounding errors do not build up.
  const int samples = static_cast<int>(std::lround(length / eventSampleInterval));
  std::vector<WindPoint> points;
  for (int i = 0; i <= samples; ++i) {
    const double t = i < samples ? eventSampleInterval * i : length;
    points.push_back(WindPoint{start + t, shape(t)});
  }
  return points;
}

}  // namespace

TurbineClass turbine_class(const std::string &windClass, const std::string &category) {
  double vRef = 0.0;
  if (windClass == "I") {
    vRef = 50.0;
  } else if (windClass == "II") {
    vRef = 42.5;
  } else if (windClass == "III") {
    vRef = 37.5;
  } else {
    throw std::invalid_argument("wind class '" + windClass + "' is not I, II or III");
  }
  double iRef = 0.0;
  if (category == "A+") {
    iRef = 0.18;
  } else if (category == "A") {
    iRef = 0.16;
  } else if (category == "B") {
    iRef = 0.14;
  } else if (category == "C") {
    iRef = 0.12;
  } else {
    throw std::invalid_argument("turbulence category '" + category + "' is not A+, A, B or C");
  }
  return TurbineClass{vRef, 0.2 * vRef, iRef};
}

double ntm_sigma(const TurbineClass &turbine, double hubSpeed) {
  return turbine.turbulenceIntensity * (0.75 * hubSpeed + 5.6);
}

// For class I, category A, at 15 m/s: 2 x 0.16 x (0.072 x 8 x 3.5 + 10) = 3.845 m/s.
double etm_sigma(const TurbineClass &turbine, double hubSpeed) {
  const double c = 2.0;
  return c * turbine.turbulenceIntensity *
         (0.072 * (turbine.annualMeanSpeed / c + 3.0) * (hubSpeed / c - 4.0) + 10.0);
}

double turbulence_scale_parameter(double hubHeight) { return hubHeight <= 60.0 ? 0.7 * hubHeight : 42.0; }

double eog_gust_speed(const TurbineClass &turbine, double hubSpeed, double rotorDiameter, double hubHeight) {
  const double extremeOneYear = 0.8 * (1.4 * turbine.referenceSpeed);
  const double byExtreme = 1.35 * (extremeOneYear - hubSpeed);
  const double byTurbulence =
      3.3 * ntm_sigma(turbine, hubSpeed) / (1.0 + 0.1 * rotorDiameter / turbulence_scale_parameter(hubHeight));
  // For class I, category A, at 15 m/s with a 100 m rotor at 90 m height, the bounds are 55.35 and
  // about 7.19 m/s, so turbulence decides.
  return std::min(byExtreme, byTurbulence);
}

// Both branches meet at 4 m/s, where 720 / 4 = 180; the limit also keeps a zero hub speed out of
// the division.
double ecd_direction_change(double hubSpeed) { return hubSpeed < 4.0 ? 180.0 : 720.0 / hubSpeed; }

HubWind eog_wind(double hubSpeed, double gustSpeed, double start) {
  std::vector<WindPoint> speed{{0.0, hubSpeed}};
  for (const WindPoint &p : event_points(start, eogDuration, [&](double t) {
         // At a sixth of the duration dip is 0.5, so the wind falls by 0.185 of the gust speed; at
         // half it is -2, a peak of 0.74 above the hub wind.
         const double dip = std::sin(3.0 * pi * t / eogDuration) * (1.0 - std::cos(2.0 * pi * t / eogDuration));
         return hubSpeed - 0.37 * gustSpeed * dip;
       })) {
    speed.push_back(p);
  }
  // The shape ends at zero up to rounding: the hub wind holds exactly after it.
  speed.back().speed = hubSpeed;
  return HubWind{WindSeries(std::move(speed)), constant_wind(0.0)};
}

// Speed and direction rise together over the same sample times. Halfway, at 5 s, the speed is up
// by 7.5 m/s and the direction by half its turn; at the end both changes are complete.
HubWind ecd_wind(double hubSpeed, double start) {
  const double turn = ecd_direction_change(hubSpeed);
  std::vector<WindPoint> speed{{0.0, hubSpeed}};
  std::vector<WindPoint> direction{{0.0, 0.0}};
  for (const WindPoint &p : event_points(start, ecdRiseTime, [&](double t) {
         return hubSpeed + 0.5 * ecdGustSpeed * (1.0 - std::cos(pi * t / ecdRiseTime));
       })) {
    speed.push_back(p);
  }
  for (const WindPoint &p : event_points(start, ecdRiseTime, [&](double t) {
         return 0.5 * turn * (1.0 - std::cos(pi * t / ecdRiseTime));
       })) {
    direction.push_back(p);
  }
  return HubWind{WindSeries(std::move(speed)), WindSeries(std::move(direction))};
}

}  // namespace ostrel::sim
