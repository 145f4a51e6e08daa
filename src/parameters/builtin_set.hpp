// The built-in parameter set as a constant expression: the scalars of
// ostrel/tuning.hpp and the tables of the parameter record, no pitch-gain
// schedule. The exported library runs it; Controller() copies it.
#pragma once

#include "law/record/parameter_record.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/tuning.hpp"

namespace ostrel {
namespace parameters {

constexpr LawScalars builtin_scalars() {
  using namespace tuning;
  LawScalars s{};
  s.Period = kPeriod;
  s.NotchGain = kNotchGain;
  s.NotchMiddle = kNotchMiddle;
  s.SectionA1 = kSectionA1;
  s.SectionA2 = kSectionA2;
  s.SectionB1 = kSectionB1;
  s.SectionB2 = kSectionB2;
  s.WindPole = kWindPole;
  s.WindGain = kWindGain;
  s.PitchIntegralGain = kPitchIntegralGain;
  s.MaxPitchIncrement = kMaxPitchIncrement;
  s.MinPitchIncrement = kMinPitchIncrement;
  s.MaxPitch = kMaxPitch;
  s.StrongWindRule = true;
  s.StrongWind = kStrongWind;
  s.TorqueMax = kTorqueMax;
  s.TorqueMin = kTorqueMin;
  s.TorqueProportional = kTorqueProportional;
  s.TorqueIntegral = kTorqueIntegral;
  s.TorqueOutputWeight = kTorqueOutputWeight;
  s.TorqueErrorWeight = kTorqueErrorWeight;
  s.MaxTorqueRate = kMaxTorqueRate;
  s.MinTorqueRate = kMinTorqueRate;
  s.InitialWindFilterState = kInitialWindFilterState;
  s.InitialTorque = kInitialTorque;
  s.InitialTorquePIState = kInitialTorquePIState;
  s.InitialTorqueRate = kInitialTorqueRate;
  return s;
}

constexpr ParameterSet make_builtin_set() {
  ParameterSet set{};
  set.scalars = builtin_scalars();
  set.pitchSchedule = PitchSchedule{};  // none: PitchSchedule_points 0, every entry +0.0
  set.tables = kParameterRecord;
  set.SpeedRef_points = kSpeedRefPoints;
  return set;
}

inline constexpr ParameterSet kBuiltinSet = make_builtin_set();

}  // namespace parameters
}  // namespace ostrel
