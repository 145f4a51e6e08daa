// The literals of the built-in parameter set's scalars, named once: the
// period, the filter coefficients, the gains and limits of both loops and the
// initial states. The built-in set (src/parameters/builtin_set.hpp) is made
// of them; the law and its hosts take every number from a set
// (ostrel::builtin_parameters() for this one), except where a constant is
// needed at compile time: the period, which every set shares (a set of
// another period is refused), and the benchmarks of the exported library,
// which runs this set and links nothing else. The tables are the parameter
// record.
#pragma once

#include <cstdint>

namespace ostrel {
namespace tuning {

// Control period, s. Not an argument of the step: every coefficient below
// holds for it.
constexpr double kPeriod = 0.01;

// Measurement conditioning. Notch cascade: two second-order sections sharing
// the numerator g (1 + m z^-1 + z^-2) (double zero at 1.68 Hz), with the poles
//   section A: 1 - a1 z^-1 + a2 z^-2   (~1.80 Hz)
//   section B: 1 - b1 z^-1 + b2 z^-2   (~1.56 Hz)
// Wind low-pass q / (1 - p z^-1): p = exp(-1/500) (5 s time constant), q = 1 - p.
constexpr double kNotchGain = 0.9924755472951293;   // g
constexpr double kNotchMiddle = -1.988848615181377;  // m
constexpr double kSectionA1 = 1.971185180783638;
constexpr double kSectionA2 = 0.98394845400218;
constexpr double kSectionB1 = 1.9764711302894842;
constexpr double kSectionB2 = 0.9860681231246319;
constexpr double kWindPole = 0.9980019986673331;     // p
constexpr double kWindGain = 0.001998001332666921;   // q: filtered wind = q x the new filter state

// Pitch loop: incremental PI on the filtered rotor speed, integrated in the
// pitch command (proportional gain -1 deg/rpm, integral time 10.5 s).
constexpr double kPitchIntegralGain = -0.09523809523809523;  // -1 / 10.5
constexpr double kMaxPitchIncrement = 0.03;             // degrees per step (3 deg/s)
constexpr double kMinPitchIncrement = -0.03;
constexpr double kMaxPitch = 70.0;                      // degrees

// Torque loop: region limits and the PI in velocity form on the unfiltered
// rotor speed (5e6 N m/rpm proportional, 33333 N m/rpm per step integral).
constexpr double kStrongWind = 13.0;                    // m/s, filtered: both limits at the ceiling above it
constexpr double kTorqueMax = 26612337.24961449;        // N m, the torque ceiling
constexpr double kTorqueMin = 0.0;                      // N m
constexpr double kTorqueProportional = -5000000.0;
constexpr double kTorqueIntegral = -33333.333333333336;
constexpr double kTorqueOutputWeight = -2.9999999999999997e-05;  // the PI state's weight of TorqueOut
constexpr double kTorqueErrorWeight = 150.0;                     // the PI state's weight of the error

// Rate limiter on the torque command: 1.5 MN m/s.
constexpr double kMaxTorqueRate = 15000.0;              // N m per step
constexpr double kMinTorqueRate = -15000.0;

// The five states that initialization sets.
constexpr double kInitialWindFilterState = 10.0;
constexpr double kInitialTorque = 13306168.624807244;           // TorqueOut and TorqueCandidate, N m
constexpr double kInitialTorquePIState = -399.1850587442173;
constexpr double kInitialTorqueRate = 1500000.0;                // N m

// How the initial torque states follow from the loop's constants, exactly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
static_assert(kInitialTorque == kTorqueMax / 2.0, "the initial torque is half the ceiling");
static_assert(kInitialTorquePIState == kTorqueOutputWeight * kInitialTorque,
              "the initial PI state is the one the loop gives for the initial torque and a zero error");
#pragma GCC diagnostic pop

}  // namespace tuning
}  // namespace ostrel
