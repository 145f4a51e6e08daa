/*
 * Ties each parameter's key name to its storage in a ParameterSet, together with a note on unit or
 * meaning. Scalars are reached through pointers to members of LawScalars, curves through small
 * functions that return the array and read or set its point count. The sections at the end group
 * these rows, and code that walks them needs no list of its own. The compiler can't notice a name
 * paired with the wrong member of the same type, so check both when editing a row.
 */
#include "parameter_layout.hpp"

namespace ostrel {
namespace parameter_layout {
namespace {

const ScalarKey kConditioning[] = {
    {"Period", &LawScalars::Period, "s; every coefficient holds for 0.01 s, the one period accepted"},
    {"NotchGain", &LawScalars::NotchGain, "g of the notch numerator g (1 + m z^-1 + z^-2)"},
    {"NotchMiddle", &LawScalars::NotchMiddle, "m of the notch numerator"},
    {"SectionA1", &LawScalars::SectionA1, "section A denominator 1 - A1 z^-1 + A2 z^-2"},
    {"SectionA2", &LawScalars::SectionA2, ""},
    {"SectionB1", &LawScalars::SectionB1, "section B denominator 1 - B1 z^-1 + B2 z^-2"},
    {"SectionB2", &LawScalars::SectionB2, ""},
    {"WindPole", &LawScalars::WindPole, "p of the wind low-pass q / (1 - p z^-1)"},
    {"WindGain", &LawScalars::WindGain, "q of the wind low-pass"},
};

// Units of time differ here: the gain is per second, the increments are per step. At the 0.01 s
// period, 0.1 degrees per step means 10 degrees per second.
const ScalarKey kPitch[] = {
    {"PitchIntegralGain", &LawScalars::PitchIntegralGain, "per s"},
    {"MaxPitchIncrement", &LawScalars::MaxPitchIncrement, "degrees per step"},
    {"MinPitchIncrement", &LawScalars::MinPitchIncrement, "degrees per step"},
    {"MaxPitch", &LawScalars::MaxPitch, "degrees"},
};

// TorqueIntegral is per step, so unlike PitchIntegralGain it already contains the period.
const ScalarKey kTorque[] = {
    {"StrongWind", &LawScalars::StrongWind, "m/s, filtered wind"},
    {"TorqueMax", &LawScalars::TorqueMax, "N m, the torque ceiling"},
    {"TorqueMin", &LawScalars::TorqueMin, "N m, the floor"},
    {"TorqueProportional", &LawScalars::TorqueProportional, "N m per rpm"},
    {"TorqueIntegral", &LawScalars::TorqueIntegral, "N m per rpm and step"},
    {"TorqueOutputWeight", &LawScalars::TorqueOutputWeight, "the PI state's weight of the torque output, per N m"},
    {"TorqueErrorWeight", &LawScalars::TorqueErrorWeight, "the PI state's weight of the speed error, per rpm"},
};

// A limit of 100 N m per step is 10000 N m per second at the 0.01 s period.
const ScalarKey kRateLimiter[] = {
    {"MaxTorqueRate", &LawScalars::MaxTorqueRate, "N m per step"},
    {"MinTorqueRate", &LawScalars::MinTorqueRate, "N m per step"},
};

// The wind entry is the filter's state, not a wind speed: with q = 0.1, starting at 8 m/s takes a
// state of 80.
const ScalarKey kInitial[] = {
    {"InitialWindFilterState", &LawScalars::InitialWindFilterState, "wind low-pass state (filtered wind = q x state)"},
    {"InitialTorque", &LawScalars::InitialTorque, "N m, torque output and candidate"},
    {"InitialTorquePIState", &LawScalars::InitialTorquePIState, "torque PI state"},
    {"InitialTorqueRate", &LawScalars::InitialTorqueRate, "N m, rate-limiter state"},
};

// The region curve has no point count in the set. This pair gives it the same two functions as the
// other curves: reading yields the constant, and setting ignores the number passed.
uint32_t fixed_region_points(const ParameterSet &) { return kRegionPoints; }
void keep_region_points(ParameterSet &, uint32_t) {}

// The array functions return a pointer into the set they are given, valid only as long as that
// set. MinPitch stores its last index instead of a count, so 72 points become 71, and a count of 0
// would wrap around; SpeedRef and PitchSchedule store the count itself. The two schedule gains
// share one breakpoint vector and one count, where 0 means no schedule.
const Curve kPitchCurves[] = {
    {{"SpeedRef_bp", [](ParameterSet &s) { return s.tables.SpeedRef_bp; }, "filtered wind speed, m/s"},
     {{"SpeedRef_table", [](ParameterSet &s) { return s.tables.SpeedRef_table; }, "rotor-speed reference, rpm"}, {}},
     1, 2U, kSpeedRefPoints, false,
     [](const ParameterSet &s) { return s.SpeedRef_points; },
     [](ParameterSet &s, uint32_t n) { s.SpeedRef_points = n; }},
    {{"MinPitch_bp", [](ParameterSet &s) { return s.tables.MinPitch_bp; }, "filtered wind speed, m/s"},
     {{"MinPitch_table", [](ParameterSet &s) { return s.tables.MinPitch_table; }, "minimum pitch, degrees"}, {}},
     1, 2U, kMinPitchPoints, false,
     [](const ParameterSet &s) { return s.tables.MinPitch_lastIndex + 1U; },
     [](ParameterSet &s, uint32_t n) { s.tables.MinPitch_lastIndex = n - 1U; }},
    {{"PitchSchedule_bp", [](ParameterSet &s) { return s.pitchSchedule.PitchSchedule_bp; }, "filtered wind speed, m/s"},
     {{"PitchProportionalGain_table", [](ParameterSet &s) { return s.pitchSchedule.PitchProportionalGain_table; },
       "degrees per rpm"},
      {"PitchIntegralGain_table", [](ParameterSet &s) { return s.pitchSchedule.PitchIntegralGain_table; }, "per s"}},
     2, 2U, kPitchSchedulePoints, true,
     [](const ParameterSet &s) { return s.pitchSchedule.PitchSchedule_points; },
     [](ParameterSet &s, uint32_t n) { s.pitchSchedule.PitchSchedule_points = n; }},
};

// Both region tables have kRegionPoints entries and so share a row, but the set points are looked
// up per region. Both torque curves store a last index, with the same shift by one as MinPitch.
const Curve kTorqueCurves[] = {
    {{"Region_bp", [](ParameterSet &s) { return s.tables.Region_bp; }, "rotor speed, rpm"},
     {{"Region_table", [](ParameterSet &s) { return s.tables.Region_table; }, "operating region: 1, 2, 3"},
      {"SpeedSetpoint_table", [](ParameterSet &s) { return s.tables.SpeedSetpoint_table; },
       "torque loop's speed set point per region, rpm"}},
     2, kRegionPoints, kRegionPoints, false, fixed_region_points, keep_region_points},
    {{"TorqueLow_bp", [](ParameterSet &s) { return s.tables.TorqueLow_bp; }, "rotor speed, rpm"},
     {{"TorqueLow_table", [](ParameterSet &s) { return s.tables.TorqueLow_table; }, "low-speed torque curve, N m"}, {}},
     1, 2U, kTorqueLowPoints, false,
     [](const ParameterSet &s) { return s.tables.TorqueLow_lastIndex + 1U; },
     [](ParameterSet &s, uint32_t n) { s.tables.TorqueLow_lastIndex = n - 1U; }},
    {{"TorqueHigh_bp", [](ParameterSet &s) { return s.tables.TorqueHigh_bp; }, "rotor speed, rpm"},
     {{"TorqueHigh_table", [](ParameterSet &s) { return s.tables.TorqueHigh_table; }, "high-speed torque curve, N m"},
      {}},
     1, 2U, kTorqueHighPoints, false,
     [](const ParameterSet &s) { return s.tables.TorqueHigh_lastIndex + 1U; },
     [](ParameterSet &s, uint32_t n) { s.tables.TorqueHigh_lastIndex = n - 1U; }},
};

// Takes the length from the array's type, so the counts below follow the rows; passing a pointer
// fails to compile.
template <typename T, std::size_t N>
constexpr std::size_t count(const T (&)[N]) {
  return N;
}

}  // namespace

// Kept apart from the scalar rows because the rule is a flag, not a real number. Code listing all
// keys has to add it itself.
const char *const kStrongWindRuleKey = "StrongWindRule";

// A section without curves has a null pointer and a count of 0, so loops must be bounded by the
// count and never test or follow the pointer first.
const Section kSections[] = {
    {"conditioning", kConditioning, count(kConditioning), false, nullptr, 0},
    {"pitch", kPitch, count(kPitch), false, kPitchCurves, count(kPitchCurves)},
    {"torque", kTorque, count(kTorque), true, kTorqueCurves, count(kTorqueCurves)},
    {"rate_limiter", kRateLimiter, count(kRateLimiter), false, nullptr, 0},
    {"initial", kInitial, count(kInitial), false, nullptr, 0},
};
const std::size_t kSectionCount = count(kSections);

}  // namespace parameter_layout
}  // namespace ostrel
