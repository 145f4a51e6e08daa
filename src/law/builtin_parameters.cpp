// The built-in parameter set: the scalars of ostrel/tuning.hpp and the
// exported record's tables, as one value.
#include "law/parameter_record.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/tuning.hpp"

namespace ostrel {

namespace {

constexpr ParameterSet make_builtin_parameters() {
  using namespace tuning;
  // Value-initialized first, so a scalar added to LawScalars but not assigned below compiles
  // without complaint and keeps its default value.
  ParameterSet set{};
  LawScalars &s = set.scalars;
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
  // Set as a literal here, not taken from a tuning constant like its neighbours.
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
  set.tables = kParameterRecord;
  // The constant is the last valid index, the field a count: a last index of 4 would give 5
  // points.
  set.SpeedRef_points = kSpeedRefLastIndex + 1U;
  return set;
}

// Built at compile time, so other static initializers can read it whatever order they run in.
constexpr ParameterSet kBuiltinParameters = make_builtin_parameters();

}  // namespace

// Hands out the one constant object, valid for the whole run; a caller that wants a changed set
// must copy it.
const ParameterSet &builtin_parameters() noexcept { return kBuiltinParameters; }

}  // namespace ostrel
