// Two parameter sets compared field by field, every real by bit pattern
// (+0.0 and -0.0 differ), unused table entries included: the first
// difference by name, or an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ostrel/parameter_set.hpp"
#include "tests/kit/bit_pattern.hpp"

namespace ostrel::parameters::testing {

// Holds the text of the first mismatch only. Once first_ is filled, later calls of real and count
// leave it alone, so the order in which a caller passes the fields decides which one is reported.
class SetComparison {
 public:
  // Comparing bits instead of using == also lets a NaN match a NaN of the same pattern, which ==
  // would report as a difference.
  void real(const char *name, double got, double expected) {
    if (first_.empty() && ostrel::testing::bits_of(got) != ostrel::testing::bits_of(expected)) {
      first_ = std::string(name) + ": got " + ostrel::testing::describe_bits(got) + ", expected " +
               ostrel::testing::describe_bits(expected);
    }
  }
  // N is deduced from both arrays, so two tables of different declared length do not compile
  // instead of being compared in part.
  template <std::size_t N>
  void reals(const char *name, const double (&got)[N], const double (&expected)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      // Element 3 of Region_bp is reported as "Region_bp[3]". The temporary string lives until the
      // call returns, so its c_str() stays valid inside real.
      real((std::string(name) + "[" + std::to_string(i) + "]").c_str(), got[i], expected[i]);
    }
  }
  // For integer fields: narrower unsigned values widen to uint64_t unchanged, so one method serves
  // them all.
  void count(const char *name, uint64_t got, uint64_t expected) {
    if (first_.empty() && got != expected) {
      first_ = std::string(name) + ": got " + std::to_string(got) + ", expected " + std::to_string(expected);
    }
  }
  const std::string &first_difference() const { return first_; }

 private:
  std::string first_;
};

// Passes each field by hand, so a field added to ParameterSet needs a line here too, or a
// difference in it goes unnoticed.
inline std::string first_difference(const ostrel::ParameterSet &got, const ostrel::ParameterSet &expected) {
  SetComparison c;
// The field's name is both the label and the member, so they cannot drift apart:
// OSTREL_SCALAR(Period) becomes c.real("Period", got.scalars.Period, expected.scalars.Period).
#define OSTREL_SCALAR(name) c.real(#name, got.scalars.name, expected.scalars.name)
  OSTREL_SCALAR(Period);
  OSTREL_SCALAR(NotchGain);
  OSTREL_SCALAR(NotchMiddle);
  OSTREL_SCALAR(SectionA1);
  OSTREL_SCALAR(SectionA2);
  OSTREL_SCALAR(SectionB1);
  OSTREL_SCALAR(SectionB2);
  OSTREL_SCALAR(WindPole);
  OSTREL_SCALAR(WindGain);
  OSTREL_SCALAR(PitchIntegralGain);
  OSTREL_SCALAR(MaxPitchIncrement);
  OSTREL_SCALAR(MinPitchIncrement);
  OSTREL_SCALAR(MaxPitch);
  OSTREL_SCALAR(StrongWind);
  OSTREL_SCALAR(TorqueMax);
  OSTREL_SCALAR(TorqueMin);
  OSTREL_SCALAR(TorqueProportional);
  OSTREL_SCALAR(TorqueIntegral);
  OSTREL_SCALAR(TorqueOutputWeight);
  OSTREL_SCALAR(TorqueErrorWeight);
  OSTREL_SCALAR(MaxTorqueRate);
  OSTREL_SCALAR(MinTorqueRate);
  OSTREL_SCALAR(InitialWindFilterState);
  OSTREL_SCALAR(InitialTorque);
  OSTREL_SCALAR(InitialTorquePIState);
  OSTREL_SCALAR(InitialTorqueRate);
#undef OSTREL_SCALAR
  c.count("StrongWindRule", got.scalars.StrongWindRule, expected.scalars.StrongWindRule);
// The arrays go to reals by reference and keep their declared length, which is how the entries
// past a table's last used index get compared as well.
#define OSTREL_TABLE(name) c.reals(#name, got.tables.name, expected.tables.name)
  OSTREL_TABLE(MinPitch_table);
  OSTREL_TABLE(MinPitch_bp);
  OSTREL_TABLE(SpeedRef_table);
  OSTREL_TABLE(SpeedRef_bp);
  OSTREL_TABLE(Region_table);
  OSTREL_TABLE(Region_bp);
  OSTREL_TABLE(TorqueLow_table);
  OSTREL_TABLE(TorqueLow_bp);
  OSTREL_TABLE(TorqueHigh_table);
  OSTREL_TABLE(TorqueHigh_bp);
  OSTREL_TABLE(SpeedSetpoint_table);
#undef OSTREL_TABLE
  // These arrays sit in pitchSchedule, out of reach of the macro above, which reads from tables.
  c.reals("PitchSchedule_bp", got.pitchSchedule.PitchSchedule_bp, expected.pitchSchedule.PitchSchedule_bp);
  c.reals("PitchProportionalGain_table", got.pitchSchedule.PitchProportionalGain_table,
          expected.pitchSchedule.PitchProportionalGain_table);
  c.reals("PitchIntegralGain_table", got.pitchSchedule.PitchIntegralGain_table,
          expected.pitchSchedule.PitchIntegralGain_table);
  // The counts come after the arrays, so if a table and its count both differ, the table's entry
  // is the one named.
  c.count("MinPitch_lastIndex", got.tables.MinPitch_lastIndex, expected.tables.MinPitch_lastIndex);
  c.count("Spline_dimConst", got.tables.Spline_dimConst, expected.tables.Spline_dimConst);
  c.count("Spline_elementCounts[0]", got.tables.Spline_elementCounts[0], expected.tables.Spline_elementCounts[0]);
  c.count("Spline_elementCounts[1]", got.tables.Spline_elementCounts[1], expected.tables.Spline_elementCounts[1]);
  c.count("TorqueLow_lastIndex", got.tables.TorqueLow_lastIndex, expected.tables.TorqueLow_lastIndex);
  c.count("TorqueHigh_lastIndex", got.tables.TorqueHigh_lastIndex, expected.tables.TorqueHigh_lastIndex);
  c.count("SpeedRef_points", got.SpeedRef_points, expected.SpeedRef_points);
  c.count("PitchSchedule_points", got.pitchSchedule.PitchSchedule_points, expected.pitchSchedule.PitchSchedule_points);
  // Copied into the returned string, because the reference points into c, which ends here.
  return c.first_difference();
}

}  // namespace ostrel::parameters::testing
