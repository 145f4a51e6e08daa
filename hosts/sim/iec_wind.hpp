// Hub-height wind conditions of the design load cases (IEC 61400-1 edition 3):
// the turbine classes, the normal and extreme turbulence models' standard
// deviation sigma_1 over the hub wind, the extreme operating gust (EOG) and
// the speed and direction of the extreme coherent gust with direction change
// (ECD).
//
//   NTM  sigma_1 = I_ref (0.75 V_hub + 5.6 m/s)
//   ETM  sigma_1 = c I_ref (0.072 (V_ave / c + 3) (V_hub / c - 4) + 10), c = 2 m/s
//   EOG  V(t) = V_hub - 0.37 V_gust sin(3 pi t / T) (1 - cos(2 pi t / T)), T = 10.5 s,
//        V_gust = min(1.35 (V_e1 - V_hub), 3.3 sigma_1 / (1 + 0.1 D / Lambda_1)),
//        V_e1 = 0.8 x 1.4 V_ref, sigma_1 from the NTM
//   ECD  V(t) = V_hub + 0.5 V_cg (1 - cos(pi t / T)), T = 10 s, V_cg = 15 m/s,
//        theta(t) = 0.5 theta_cg (1 - cos(pi t / T)),
//        theta_cg = 180 deg below 4 m/s, 720 deg m/s / V_hub from there on
// with t from the start of the event; before it the hub wind holds, after it
// the end state holds.
#pragma once

#include <string>

#include "wind_series.hpp"

namespace ostrel::sim {

struct TurbineClass {
  double referenceSpeed;      // V_ref, m/s
  double annualMeanSpeed;     // V_ave, m/s
  double turbulenceIntensity; // I_ref at 15 m/s
};

// Wind class "I", "II" or "III" and turbulence category "A+", "A", "B" or "C";
// throws std::invalid_argument naming the bad one.
TurbineClass turbine_class(const std::string &windClass, const std::string &category);

double ntm_sigma(const TurbineClass &turbine, double hubSpeed);
double etm_sigma(const TurbineClass &turbine, double hubSpeed);

// Lambda_1: 0.7 z_hub up to 60 m, 42 m above.
double turbulence_scale_parameter(double hubHeight);

double eog_gust_speed(const TurbineClass &turbine, double hubSpeed, double rotorDiameter, double hubHeight);

constexpr double eogDuration = 10.5;   // s
constexpr double ecdRiseTime = 10.0;   // s
constexpr double ecdGustSpeed = 15.0;  // V_cg, m/s

double ecd_direction_change(double hubSpeed);  // theta_cg, degrees

// Speed and direction (degrees) over time.
struct HubWind {
  WindSeries speed;
  WindSeries direction;
};

// Sample interval of the deterministic events.
constexpr double eventSampleInterval = 0.05;  // s

HubWind eog_wind(double hubSpeed, double gustSpeed, double start);
HubWind ecd_wind(double hubSpeed, double start);

}  // namespace ostrel::sim
