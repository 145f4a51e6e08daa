// The built-in parameter set and the fingerprint: the set holds the law's own
// numbers, the fingerprint follows every used number and nothing else, and
// the built libraries carry the built-in fingerprint as a marker.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Ostrel.h"
#include "ostrel/parameter_set.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "hosts/common/library_fingerprint.hpp"

namespace {

using ostrel::ParameterSet;

// Pins the numbers of the built-in set, then checks that the fingerprint depends on the numbers in
// use and that the built libraries report the same one. The tests share the set behind this
// reference and copy it before they change anything. Expected scalars are written out as literals,
// so a change of tuning has to be made here as well. The library tests compare the fingerprint
// computed in this program with the one found in each library file, so a library built from other
// parameters fails.
const ParameterSet &builtin() { return ostrel::builtin_parameters(); }

TEST(BuiltinSet, HoldsTheExportedTablesAndTheLawsScalars) {
  const ParameterSet &s = builtin();
  // Compares the raw bytes of the whole record, which also tells -0.0 from 0.0 and covers entries
  // that no lookup uses.
  EXPECT_EQ(std::memcmp(&s.tables, &Ostrel_ConstP, sizeof(Ostrel_Parameters)), 0);
  EXPECT_EQ(s.SpeedRef_points, 149U);
  // A count of 0 means that the set has no pitch schedule.
  EXPECT_EQ(s.pitchSchedule.PitchSchedule_points, 0U);
  EXPECT_TRUE(s.scalars.StrongWindRule);
  const ostrel::LawScalars &k = s.scalars;
  const struct {
    const char *name;
    double value;
    double expected;
  } scalars[] = {
      {"Period", k.Period, 0.01},
      {"NotchGain", k.NotchGain, 0.9924755472951293},
      {"NotchMiddle", k.NotchMiddle, -1.988848615181377},
      {"SectionA1", k.SectionA1, 1.971185180783638},
      {"SectionA2", k.SectionA2, 0.98394845400218},
      {"SectionB1", k.SectionB1, 1.9764711302894842},
      {"SectionB2", k.SectionB2, 0.9860681231246319},
      {"WindPole", k.WindPole, 0.9980019986673331},
      {"WindGain", k.WindGain, 0.001998001332666921},
      {"PitchIntegralGain", k.PitchIntegralGain, -0.09523809523809523},
      {"MaxPitchIncrement", k.MaxPitchIncrement, 0.03},
      {"MinPitchIncrement", k.MinPitchIncrement, -0.03},
      {"MaxPitch", k.MaxPitch, 70.0},
      {"StrongWind", k.StrongWind, 13.0},
      {"TorqueMax", k.TorqueMax, 26612337.24961449},
      {"TorqueMin", k.TorqueMin, 0.0},
      {"TorqueProportional", k.TorqueProportional, -5000000.0},
      {"TorqueIntegral", k.TorqueIntegral, -33333.333333333336},
      {"TorqueOutputWeight", k.TorqueOutputWeight, -2.9999999999999997e-05},
      {"TorqueErrorWeight", k.TorqueErrorWeight, 150.0},
      {"MaxTorqueRate", k.MaxTorqueRate, 15000.0},
      {"MinTorqueRate", k.MinTorqueRate, -15000.0},
      {"InitialWindFilterState", k.InitialWindFilterState, 10.0},
      {"InitialTorque", k.InitialTorque, 13306168.624807244},
      {"InitialTorquePIState", k.InitialTorquePIState, -399.1850587442173},
      {"InitialTorqueRate", k.InitialTorqueRate, 1500000.0},
  };
  for (const auto &c : scalars) {
    // The bits must agree, with no tolerance, so each literal has to carry enough digits to name
    // its exact double. The name is streamed because the loop has one check for all the scalars.
    EXPECT_BITS(c.value, c.expected) << c.name;
  }
}

// Each edit of a copy of the built-in set, and whether the fingerprint must change.
struct Edit {
  const char *what;
  std::function<void(ParameterSet &)> edit;
  bool changesFingerprint;
};

TEST(Fingerprint, FollowsEveryUsedNumberAndNothingElse) {
  const uint64_t reference = ostrel::fingerprint(builtin());
  // The cases come in pairs that mark the border. Setting TorqueMin to -0.0 counts as a change
  // although it equals 0.0, so the fingerprint follows the bits. A breakpoint written into the
  // empty schedule does not count, but raising its number of points to 2 does. Index 148 is the
  // last of the 149 speed-reference points, which shows that the final entry takes part.
  const Edit edits[] = {
      {"a copy", [](ParameterSet &) {}, false},
      {"MaxTorqueRate + 1", [](ParameterSet &s) { s.scalars.MaxTorqueRate += 1.0; }, true},
      {"TorqueMin -0.0", [](ParameterSet &s) { s.scalars.TorqueMin = -0.0; }, true},
      {"StrongWindRule false", [](ParameterSet &s) { s.scalars.StrongWindRule = false; }, true},
      {"last bit of a SpeedRef value",
       [](ParameterSet &s) { s.tables.SpeedRef_table[148] = std::nextafter(s.tables.SpeedRef_table[148], 0.0); },
       true},
      {"one SpeedRef point fewer", [](ParameterSet &s) { s.SpeedRef_points = 148U; }, true},
      {"an unused schedule entry", [](ParameterSet &s) { s.pitchSchedule.PitchSchedule_bp[5] = 9.0; }, false},
      {"a schedule of two points",
       [](ParameterSet &s) {
         // Entry 0 stays at its built-in value and entry 1 becomes 1.0. The count of 2 is what
         // brings the entries into the fingerprint.
         s.pitchSchedule.PitchSchedule_points = 2U;
         s.pitchSchedule.PitchSchedule_bp[1] = 1.0;
       },
       true},
  };
  for (const Edit &e : edits) {
    // Each edit gets a new copy, so that changes do not add up from one case to the next.
    ParameterSet s = builtin();
    e.edit(s);
    EXPECT_EQ(ostrel::fingerprint(s) != reference, e.changesFingerprint) << e.what;
  }
  // entries beyond a shorter table's points take no part
  ParameterSet shorter = builtin();
  // With 148 points the used entries are 0 to 147, so the value written at index 148 below lies
  // just past the end.
  shorter.SpeedRef_points = 148U;
  ParameterSet shorterOther = shorter;
  shorterOther.tables.SpeedRef_bp[148] = 99.0;
  EXPECT_EQ(ostrel::fingerprint(shorter), ostrel::fingerprint(shorterOther));
}

// The first value starts with a zero digit and the second is all zeros, so both fail if leading
// zeros are dropped. The first also fixes the order, with the highest digit in front.
TEST(Fingerprint, TextIsSixteenLowerCaseHexDigits) {
  EXPECT_STREQ(ostrel::fingerprint_text(0x0123456789abcdefULL).digits, "0123456789abcdef");
  EXPECT_STREQ(ostrel::fingerprint_text(0U).digits, "0000000000000000");
  EXPECT_EQ(std::strlen(ostrel::fingerprint_text(ostrel::fingerprint(builtin())).digits), 16U);
}

TEST(Fingerprint, TheBuiltLibrariesCarryTheBuiltinOne) {
  const uint64_t expected = ostrel::fingerprint(builtin());
  for (const char *path : {OSTREL_LIBRARY_PATH, OSTREL_INSTANCE_LIBRARY_PATH}) {
    const std::optional<uint64_t> found = ostrel::host::library_fingerprint(path);
    // Stops the test when there is no marker, because the next line dereferences the optional.
    ASSERT_TRUE(found.has_value()) << path << " holds no fingerprint marker";
    EXPECT_EQ(*found, expected) << path;
  }
  // A file without a marker and a path that does not exist both give an empty optional, so a
  // caller cannot tell the two apart from the result.
  EXPECT_FALSE(ostrel::host::library_fingerprint(OSTREL_GOLDEN_DIR "/golden_faults.csv").has_value());
  EXPECT_FALSE(ostrel::host::library_fingerprint("/nonexistent/libOstrel_win64.so").has_value());
}

}  // namespace
