// A set written by write_parameter_set reads back bit for bit; decimals in a
// file give the nearest binary64; the checked-in built-in file is the
// built-in set.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "builtin_set.hpp"
#include "ostrel/parameter_file.hpp"
#include "set_comparison.hpp"
#include "tests/kit/bit_pattern.hpp"
#include "text_edits.hpp"

namespace {

using ostrel::parameters::testing::builtin_set;
using ostrel::parameters::testing::first_difference;

// Sends parameter sets through the writer and the reader and compares the results bit for bit.
// read_back does one such trip for a whole set, while the tests of decimals put a single number
// into the key NotchGain of the written built-in text and look at that field alone. Further tests
// vary the form of the text, with other line ends, no description or an awkward one. The last two
// tie the checked-in file to the built-in set in both directions, by its values and by its bytes.
ostrel::ParameterSet read_back(const ostrel::ParameterSet &set) {
  ostrel::ParameterSet read{};
  std::string error;
  EXPECT_TRUE(ostrel::parse_parameter_set(ostrel::write_parameter_set(set, "round trip"), "<memory>", read, error))
      << error;
  return read;
}

TEST(ParameterRoundTrip, BuiltinSetReadsBackBitForBit) {
  const ostrel::ParameterSet builtin = builtin_set();
  EXPECT_EQ(first_difference(read_back(builtin), builtin), "");
}

// Extremes of binary64 in every kind of field, fewer points than the record
// holds (unused entries +0.0) and a pitch schedule.
ostrel::ParameterSet odd_set() {
  const double max = 1.7976931348623157e308;
  // The subnormals are made from bit patterns, so that these inputs do not rest on the decimal
  // conversion under test. Pattern 1 is the least positive value, and the next one is the last
  // before the least normal number.
  const double subnormal = ostrel::testing::from_bits(1);
  const double largest_subnormal = ostrel::testing::from_bits(0x000fffffffffffffULL);
  ostrel::ParameterSet set = builtin_set();
  set.scalars.NotchGain = -0.0;
  set.scalars.NotchMiddle = subnormal;
  set.scalars.SectionA1 = -largest_subnormal;
  set.scalars.SectionA2 = max;
  set.scalars.SectionB1 = -max;
  set.scalars.SectionB2 = 2.2250738585072014e-308;  // least normal
  set.scalars.TorqueMin = -0.0;
  set.scalars.TorqueMax = 0.0;  // equal limits are allowed
  set.scalars.StrongWindRule = false;
  set.scalars.InitialTorque = 1e23;                          // halfway case of short decimals
  set.scalars.InitialTorqueRate = 9007199254740993.0 + 0.0;  // 2^53 + 1 rounds to 2^53
  // Strictly increasing, as breakpoints must be, and so is each run of neighbours taken from it
  // below. It holds -0.0 but not +0.0, because the two compare equal and would count as a repeated
  // breakpoint.
  const double bp[] = {-max, -subnormal, -0.0, subnormal, 1e-300, 0.1, 1.0, max};
  // Takes the tables of a fresh set, so that no built-in value stays behind the shorter tables.
  // This resets the two spline fields as well, and they are set again next.
  set.tables = ostrel::ParameterSet{}.tables;
  set.tables.Spline_dimConst = 1U;
  set.tables.Spline_elementCounts[0] = 1U;
  for (uint32_t i = 0; i < 8; ++i) {
    set.tables.MinPitch_bp[i] = bp[i];
    // Negated and in reverse, the values run from -max at index 0 to max at index 7.
    set.tables.MinPitch_table[i] = -bp[7 - i];
    set.pitchSchedule.PitchSchedule_bp[i] = bp[i];
    // A third of the least subnormal rounds to zero and keeps its sign, so index 1 gives -0.0 and
    // index 3 gives +0.0.
    set.pitchSchedule.PitchProportionalGain_table[i] = bp[i] / 3.0;
    set.pitchSchedule.PitchIntegralGain_table[i] = -0.0;
  }
  // The same eight points are stored in two ways: as a last index of 7 here, and as a count of 8
  // for the schedule.
  set.tables.MinPitch_lastIndex = 7U;
  set.pitchSchedule.PitchSchedule_points = 8U;
  set.scalars.MaxPitch = subnormal;  // above the table's least value, -max
  // Two points are the fewest a lookup accepts. The three tables take neighbouring pairs of bp,
  // for example 1e-300 and 0.1 for TorqueLow_bp.
  for (uint32_t i = 0; i < 2; ++i) {
    set.tables.SpeedRef_bp[i] = bp[i + 3];
    set.tables.SpeedRef_table[i] = -0.0;
    set.tables.TorqueLow_bp[i] = bp[i + 4];
    set.tables.TorqueLow_table[i] = bp[i];
    set.tables.TorqueHigh_bp[i] = bp[i + 5];
    set.tables.TorqueHigh_table[i] = subnormal;
  }
  set.SpeedRef_points = 2U;
  set.tables.TorqueLow_lastIndex = 1U;
  set.tables.TorqueHigh_lastIndex = 1U;
  for (uint32_t i = 0; i < 3; ++i) {
    // The reader accepts only the region numbers 1, 2 and 3 in this order, so this table has no
    // room for odd values.
    set.tables.Region_table[i] = i + 1.0;
    set.tables.Region_bp[i] = bp[i + 2];
    set.tables.SpeedSetpoint_table[i] = -largest_subnormal;
  }
  return set;
}

TEST(ParameterRoundTrip, OddValuesReadBackBitForBit) {
  const ostrel::ParameterSet odd = odd_set();
  EXPECT_EQ(first_difference(read_back(odd), odd), "");
}

// The fraction in the text matters: "-0" is an integer in TOML, has no sign and would read back as
// +0.0. The line feed in the pattern ties the key to the start of a line.
TEST(ParameterRoundTrip, NegativeZeroIsWrittenAsNegativeZero) {
  const std::string text = ostrel::write_parameter_set(odd_set(), "");
  EXPECT_NE(text.find("\nNotchGain = -0.0"), std::string::npos) << text.substr(0, 600);
}

// The value one key takes from a decimal (or integer) in the file.
struct Decimal {
  const char *text;
  uint64_t bits;
};

TEST(ParameterRoundTrip, DecimalsGiveTheNearestBinary64) {
  const Decimal decimals[] = {
      {"0.1", 0x3fb999999999999aULL},
      {"5e-324", 0x0000000000000001ULL},
      {"2.4703282292062328e-324", 0x0000000000000001ULL},  // just above half the least subnormal
      {"2.2250738585072011e-308", 0x000fffffffffffffULL},
      {"1.7976931348623157e308", 0x7fefffffffffffffULL},
      {"-0.0", 0x8000000000000000ULL},
      {"1e23", 0x44b52d02c7e14af6ULL},
      {"-2.9999999999999997e-05", 0xbeff75104d551d68ULL},  // a built-in literal, with its exponent's zero
      {"0.9924755472951293", 0x3fefc25c1436cb03ULL},       // the built-in notch gain
      {"70", 0x4051800000000000ULL},                       // an integer, exactly representable
      {"-0", 0x0000000000000000ULL},                       // the integer zero has no sign
      {"9007199254740992", 0x4340000000000000ULL},         // 2^53
      {"1_000.5", 0x408f440000000000ULL},
  };
  const std::string builtin = ostrel::write_parameter_set(builtin_set(), "");
  for (const Decimal &decimal : decimals) {
    ostrel::ParameterSet read{};
    std::string error;
    ASSERT_TRUE(ostrel::parse_parameter_set(
        ostrel::parameters::testing::replace_value(builtin, "NotchGain", decimal.text), "<memory>", read, error))
        << decimal.text << ": " << error;
    // Compared as bits because == holds between -0.0 and 0.0, so it could not tell the results of
    // "-0.0" and "-0" apart.
    EXPECT_EQ(ostrel::testing::bits_of(read.scalars.NotchGain), decimal.bits)
        << decimal.text << " read as " << ostrel::testing::describe_bits(read.scalars.NotchGain);
  }
}

// A decimal other than zero that rounds to zero (or beyond the largest
// binary64) is refused rather than read as 0 (or infinity).
TEST(ParameterRoundTrip, DecimalsBeyondBinary64AreRefused) {
  const std::string builtin = ostrel::write_parameter_set(builtin_set(), "");
  // The first text differs from an accepted one, 2.4703282292062328e-324, only in its last digit.
  // It lies just below half the least subnormal and so rounds to zero, and the last one lies
  // beyond the largest finite value.
  for (const char *text : {"2.4703282292062327e-324", "1e-400", "1.8e308"}) {
    ostrel::ParameterSet read{};
    std::string error;
    EXPECT_FALSE(ostrel::parse_parameter_set(ostrel::parameters::testing::replace_value(builtin, "NotchGain", text),
                                             "set.toml", read, error))
        << text;
    EXPECT_NE(error.find("is not representable in 64 bits"), std::string::npos) << error;
  }
}

TEST(ParameterRoundTrip, ByteOrderMarkAndCrlfLineEndsRead) {
  // These three bytes are the UTF-8 byte order mark, which the reader has to skip before the first
  // key or comment.
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : ostrel::write_parameter_set(builtin_set(), "CRLF")) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  ostrel::ParameterSet read{};
  std::string error;
  ASSERT_TRUE(ostrel::parse_parameter_set(crlf, "crlf.toml", read, error)) << error;
  EXPECT_EQ(first_difference(read, builtin_set()), "");
}

TEST(ParameterRoundTrip, DescriptionIsOptionalAndAnyTextWritesBack) {
  const std::string text = ostrel::write_parameter_set(builtin_set(), "");
  ostrel::ParameterSet read{};
  std::string error;
  EXPECT_TRUE(ostrel::parse_parameter_set(ostrel::parameters::testing::remove_key(text, "description"), "<memory>",
                                          read, error))
      << error;
  // A quote, a backslash and a line feed cannot stand as they are in a one-line TOML string, and
  // 0xFF is not UTF-8, so the writer has to escape or replace them. The test asks only that the
  // result parses, not that the description comes back the same.
  const std::string awkward =
      ostrel::write_parameter_set(builtin_set(), "quote \" backslash \\ tab \t newline \n bad \xFF");
  EXPECT_TRUE(ostrel::parse_parameter_set(awkward, "<memory>", read, error)) << error;
}

// Reads in binary mode so that line ends are compared as they are stored. A file that cannot be
// opened gives an empty string, which then fails the comparison.
std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BuiltinParameterFile, LoadsAsTheBuiltinSet) {
  ostrel::ParameterSet read{};
  std::string error;
  ASSERT_TRUE(ostrel::read_parameter_set(OSTREL_BUILTIN_PARAMETER_FILE, read, error)) << error;
  EXPECT_EQ(first_difference(read, builtin_set()), "");
}

// Stricter than comparing values: a number spelt in another way or an edited comment loads as the
// same set but fails here. EXPECT_TRUE on == keeps both whole texts out of the failure, which
// shows the command to run instead.
TEST(BuiltinParameterFile, IsWhatTheWriterGivesTheBuiltinSet) {
  EXPECT_TRUE(file_text(OSTREL_BUILTIN_PARAMETER_FILE) ==
              ostrel::write_parameter_set(builtin_set(), ostrel::parameters::testing::kBuiltinDescription))
      << OSTREL_BUILTIN_PARAMETER_FILE << " is not what the writer gives the built-in set; rewrite it with\n  "
      << OSTREL_WRITE_BUILTIN_COMMAND;
}

}  // namespace
