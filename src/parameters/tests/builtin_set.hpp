// The built-in numbers as a ParameterSet, for the reader's tests: the
// scalars of ostrel/tuning.hpp and the tables of the parameter record,
// with no pitch schedule.
#pragma once

#include "law/parameter_record.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/tuning.hpp"

namespace parameter_tests {

// The description key of parameters/ostrel-builtin.toml.
constexpr const char *kBuiltinDescription = "The built-in tuning of the control law.";

inline ostrel::ParameterSet builtin_set() {
  namespace t = ostrel::tuning;
  ostrel::ParameterSet set{};
  ostrel::LawScalars &s = set.scalars;
  s.Period = t::kPeriod;
  s.NotchGain = t::kNotchGain;
  s.NotchMiddle = t::kNotchMiddle;
  s.SectionA1 = t::kSectionA1;
  s.SectionA2 = t::kSectionA2;
  s.SectionB1 = t::kSectionB1;
  s.SectionB2 = t::kSectionB2;
  s.WindPole = t::kWindPole;
  s.WindGain = t::kWindGain;
  s.PitchIntegralGain = t::kPitchIntegralGain;
  s.MaxPitchIncrement = t::kMaxPitchIncrement;
  s.MinPitchIncrement = t::kMinPitchIncrement;
  s.MaxPitch = t::kMaxPitch;
  s.StrongWindRule = true;
  s.StrongWind = t::kStrongWind;
  s.TorqueMax = t::kTorqueMax;
  s.TorqueMin = t::kTorqueMin;
  s.TorqueProportional = t::kTorqueProportional;
  s.TorqueIntegral = t::kTorqueIntegral;
  s.TorqueOutputWeight = t::kTorqueOutputWeight;
  s.TorqueErrorWeight = t::kTorqueErrorWeight;
  s.MaxTorqueRate = t::kMaxTorqueRate;
  s.MinTorqueRate = t::kMinTorqueRate;
  s.InitialWindFilterState = t::kInitialWindFilterState;
  s.InitialTorque = t::kInitialTorque;
  s.InitialTorquePIState = t::kInitialTorquePIState;
  s.InitialTorqueRate = t::kInitialTorqueRate;
  set.tables = ostrel::kParameterRecord;
  set.SpeedRef_points = t::kSpeedRefLastIndex + 1U;
  return set;
}

}  // namespace parameter_tests
