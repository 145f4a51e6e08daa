// A parameter set: every number the control law runs on, as one value. The
// built-in set (builtin_parameters()) is the law's own tuning, the one the
// exported library Ostrel_win64 runs; any other set is read from a text file
// (parameters/*.toml) by the host-side reader and handed to a controller.
//
// The tables keep the layout of the exported parameter record
// (Ostrel_Parameters): a set may use fewer points than the record holds (the
// spline buffers of Ostrel_States are sized for the record), never more.
// Unused entries are +0.0 and take no part in the fingerprint.
//
// Units are those of the law: rotor speeds in rpm, wind speeds in m/s,
// pitch in degrees, torque in N m, one step = Period s.
#pragma once

#include <cstdint>

#include "Ostrel.h"

namespace ostrel {

// The greatest number of points of each table, from Ostrel_Parameters.
constexpr uint32_t kMinPitchPoints = 72U;
constexpr uint32_t kSpeedRefPoints = 149U;
constexpr uint32_t kRegionPoints = 3U;  // exactly 3: regions 1, 2 and 3
constexpr uint32_t kTorqueLowPoints = 26U;
constexpr uint32_t kTorqueHighPoints = 20U;
// The optional pitch-gain schedule over the filtered wind speed.
constexpr uint32_t kPitchSchedulePoints = 64U;

// The scalars of the law, named as the constants of ostrel/tuning.hpp were
// (without their k). The file keys are these names.
struct LawScalars {
  // Control period, s. Every coefficient holds for it; a set for any other
  // period is refused.
  double Period;

  // Measurement conditioning: notch cascade g (1 + m z^-1 + z^-2) over
  // 1 - A1 z^-1 + A2 z^-2 (section A), then B1, B2 (section B); wind low-pass
  // q / (1 - p z^-1).
  double NotchGain;    // g
  double NotchMiddle;  // m
  double SectionA1;
  double SectionA2;
  double SectionB1;
  double SectionB2;
  double WindPole;  // p
  double WindGain;  // q

  // Pitch loop: d = ((Period e) PitchIntegralGain) - (e - e_prev), limited
  // to [MinPitchIncrement, MaxPitchIncrement] per step, the command bounded
  // by MaxPitch above and the MinPitch table below.
  double PitchIntegralGain;  // per s (-1/10.5 in the built-in set)
  double MaxPitchIncrement;  // degrees per step
  double MinPitchIncrement;  // degrees per step
  double MaxPitch;           // degrees

  // Torque loop.
  bool StrongWindRule;  // true: a filtered wind above StrongWind holds both limits at the ceiling
  double StrongWind;    // m/s
  double TorqueMax;     // N m, the torque ceiling
  double TorqueMin;     // N m, the floor
  double TorqueProportional;
  double TorqueIntegral;
  double TorqueOutputWeight;  // the PI state's weight of TorqueOut
  double TorqueErrorWeight;   // the PI state's weight of the error

  // Rate limiter of the torque command, N m per step.
  double MaxTorqueRate;
  double MinTorqueRate;

  // The states initialization sets.
  double InitialWindFilterState;
  double InitialTorque;  // TorqueOut and TorqueCandidate, N m
  double InitialTorquePIState;
  double InitialTorqueRate;  // N m
};

// A pitch-gain schedule over the filtered wind speed (absent in the built-in
// set: PitchSchedule_points 0). When present the pitch increment is
//   d = ((Period e) Ki(fw)) - ((e - e_prev) Kp(fw))
// with Kp and Ki interpolated linearly in the schedule, clipped at its ends;
// Kp in degrees per rpm (the built-in law's implicit 1), Ki per s (the
// built-in PitchIntegralGain, negative).
struct PitchSchedule {
  uint32_t PitchSchedule_points;  // 0, or 2 .. kPitchSchedulePoints
  double PitchSchedule_bp[kPitchSchedulePoints];                 // m/s, strictly increasing
  double PitchProportionalGain_table[kPitchSchedulePoints];      // degrees per rpm
  double PitchIntegralGain_table[kPitchSchedulePoints];          // per s
};

struct ParameterSet {
  LawScalars scalars;
  PitchSchedule pitchSchedule;
  // The tables, in the exported record's layout; the number of points of the
  // spline tables is in their last-index fields (MinPitch_lastIndex, ...),
  // SpeedRef's here. Region_table, Region_bp and SpeedSetpoint_table always
  // hold 3 values.
  Ostrel_Parameters tables;
  uint32_t SpeedRef_points;  // 2 .. kSpeedRefPoints
};

// The law's own tuning: the values of ostrel/tuning.hpp and Ostrel_ConstP.
const ParameterSet &builtin_parameters() noexcept;

// The identity of a set: FNV-1a 64 of its canonical bytes (a format tag, then
// every scalar's bits and every used table entry's bits in a fixed order,
// little-endian), so that two sets with the same numbers have the same
// fingerprint on every platform, and any changed bit changes it.
uint64_t fingerprint(const ParameterSet &set) noexcept;

// The fingerprint as hosts print it: 16 lower-case hex digits and a NUL.
struct FingerprintText {
  char digits[17];
};
FingerprintText fingerprint_text(uint64_t fingerprint) noexcept;

}  // namespace ostrel
