// A bad parameter file reads as nothing and one message that names the file,
// the line and the key: each case edits the built-in file in one place.
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <random>
#include <string>

#include "builtin_set.hpp"
#include "ostrel/parameter_file.hpp"
#include "set_comparison.hpp"
#include "text_edits.hpp"

namespace {

using ostrel::parameters::testing::insert_after;
using ostrel::parameters::testing::line_of;
using ostrel::parameters::testing::remove_key;
using ostrel::parameters::testing::rename_key;
using ostrel::parameters::testing::replace_value;

// Feeds parse_parameter_set texts made from the writer's output for the built-in set, and checks
// the error each one gives. A BadFile pairs one edit with the line and the words its error must
// carry, and the table test runs each entry on its own text and its own set. The other tests cover
// broken syntax, very long tokens, the size limit and seeded random edits. The constants at
// namespace scope are built from one another in the order they stand: kScalars, then the numbers
// and kSchedule, then kBadFiles, so moving one above what it uses would read an object not yet
// built.
struct BadFile {
  const char *label;
  std::function<std::string(const std::string &)> edit;
  const char *lineStart;  // the message's line is the first one starting so
  std::string message;    // what follows "set.toml:LINE: "
};

// Writes an array of rising numbers by putting item after each count, so ".0" three times gives
// [1.0, 2.0, 3.0]. The rise matters: breakpoints must increase strictly, and the cases that use
// this want the error about the number of points. With times at 0 the result is [].
std::string repeated(const char *item, int times) {
  std::string list;
  for (int i = 0; i < times; ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(i + 1) + std::string(item);
  }
  return "[" + list + "]";
}

// Replaces the breakpoints first and then the values of the low-torque table. The built-in table
// has 26 points, so shortening one array alone would leave two lengths that disagree, and that
// mismatch would be a second error in the text. Callers pass arrays of equal length to keep their
// own error the only one.
std::string two_point_torque_low(const std::string &text, const char *bp, const char *table) {
  return replace_value(replace_value(text, "TorqueLow_bp", bp), "TorqueLow_table", table);
}

// Takes out both keys of the section and then its header line. The 15 is the length of the header,
// 14 characters from bracket to bracket and one line feed, so it must change with the name. If the
// header is not in the text, find gives npos and erase throws std::out_of_range.
std::string without_rate_limiter(const std::string &text) {
  std::string edited = remove_key(remove_key(text, "MaxTorqueRate"), "MinTorqueRate");
  return edited.erase(edited.find("[rate_limiter]\n"), 15);
}

// A value as the reader's messages write it: the shortest decimal that reads back.
std::string shortest(double value) {
  // to_chars writes no terminating null, so the string is built from the start of the buffer and
  // the end pointer it returns. The shortest form of a double takes at most 24 characters, which
  // 64 hold with room to spare. Whole numbers come out without a point: 15000.0 gives 15000.
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The ordered pairs are edited relative to the built-in values, so that the
// cases cross them whatever the tuning.
const ostrel::LawScalars &kScalars = ostrel::parameters::testing::builtin_set().scalars;
// kScalars refers to a member of a temporary set, and binding it to a reference at namespace scope
// keeps the whole temporary alive for these uses. Equal pitch increments are already an error, so
// the maximum itself, 0.03 in the built-in set, serves as the bad minimum.
const std::string kMaxPitchIncrement = shortest(kScalars.MaxPitchIncrement);
// Twice the ceiling lies above it only while TorqueMax is positive, as the built-in
// 26612337.24961449 is. The ceiling itself would not do here, because equal torque limits are
// accepted.
const std::string kTorqueMinAboveCeiling = shortest(kScalars.TorqueMax * 2.0);
// With the built-in maximum of 15000 this is 20000, which is above the maximum and also above 0.
// The case expects the message about the crossed pair, so the reader has to compare the two rates
// before it looks at the sign of MinTorqueRate.
const std::string kMinTorqueRateAboveMax = shortest(kScalars.MaxTorqueRate + 5000.0);

// The common end of the two errors for a schedule given in part. It follows the name of a missing
// key, once for a gain table and once for the breakpoints.
const std::string kSchedule =
    " (PitchSchedule_bp, PitchProportionalGain_table and PitchIntegralGain_table come together or not at all)";

// A lineStart has to be long enough to pick one line: "MaxPitch =" keeps its space and sign
// because MaxPitch alone would also match MaxPitchIncrement, and "StrongWind =" does so because of
// StrongWindRule. A key missing from a section is reported at the section's header, and a missing
// section or format at the first line that starts with "#". Some edits break two rules and so fix
// the order of the checks: 73 values in MinPitch_bp also disagree with the length of the unchanged
// table, yet the error must be the one about the limit of 72.
const BadFile kBadFiles[] = {
    {"format missing", [](const std::string &t) { return remove_key(t, "format"); }, "#",
     "format: missing (this reader reads format = 1)"},
    {"format of another version", [](const std::string &t) { return replace_value(t, "format", "2"); }, "format",
     "format: 2 is not a format this reader reads (it reads format = 1)"},
    {"format as a float", [](const std::string &t) { return replace_value(t, "format", "1.0"); }, "format",
     "format: must be the integer 1, not a float"},
    {"description not text", [](const std::string &t) { return replace_value(t, "description", "3"); }, "description",
     "description: must be a string, not an integer"},
    {"unknown top-level key", [](const std::string &t) { return insert_after(t, "format = 1", "Gain = 1.0"); }, "Gain",
     "Gain: unknown key"},
    {"unknown section", [](const std::string &t) { return t + "[extra]\nx = 1\n"; }, "[extra]",
     "[extra]: unknown section"},
    {"unknown key in a section", [](const std::string &t) { return insert_after(t, "[pitch]", "Foo = 1.0"); }, "Foo",
     "Foo: unknown key in [pitch]"},
    {"misspelt key", [](const std::string &t) { return rename_key(t, "TorqueMax", "TorqueMx"); }, "TorqueMx",
     "TorqueMx: unknown key in [torque]; did you mean TorqueMax?"},
    {"key in the wrong case", [](const std::string &t) { return rename_key(t, "MaxPitch", "maxpitch"); }, "maxpitch",
     "maxpitch: unknown key in [pitch]; did you mean MaxPitch?"},
    {"key in the wrong section", [](const std::string &t) { return insert_after(t, "[pitch]", "TorqueMax = 1.0"); },
     "TorqueMax = 1.0", "TorqueMax: belongs in [torque], not in [pitch]"},
    {"section key at the top", [](const std::string &t) { return insert_after(t, "format = 1", "MaxPitch = 1.0"); },
     "MaxPitch = 1.0", "MaxPitch: belongs in [pitch], not at the top"},
    {"key missing", [](const std::string &t) { return remove_key(t, "TorqueMax"); }, "[torque]",
     "TorqueMax: missing in [torque]"},
    {"boolean missing", [](const std::string &t) { return remove_key(t, "StrongWindRule"); }, "[torque]",
     "StrongWindRule: missing in [torque]"},
    {"table missing", [](const std::string &t) { return remove_key(t, "SpeedSetpoint_table"); }, "[torque]",
     "SpeedSetpoint_table: missing in [torque]"},
    {"section missing", without_rate_limiter, "#", "[rate_limiter]: missing section"},
    {"section as a value",
     [](const std::string &t) { return insert_after(without_rate_limiter(t), "format = 1", "rate_limiter = 3"); },
     "rate_limiter = 3", "rate_limiter: must be a section [rate_limiter], not an integer"},
    {"string for a float", [](const std::string &t) { return replace_value(t, "TorqueMax", "\"big\""); }, "TorqueMax",
     "TorqueMax: must be a float, not a string"},
    {"date for a float", [](const std::string &t) { return replace_value(t, "StrongWind", "1979-05-27"); },
     "StrongWind =", "StrongWind: must be a float, not a date"},
    {"integer for the boolean", [](const std::string &t) { return replace_value(t, "StrongWindRule", "1"); },
     "StrongWindRule", "StrongWindRule: must be true or false, not an integer"},
    {"float for an array", [](const std::string &t) { return replace_value(t, "SpeedRef_bp", "3.0"); }, "SpeedRef_bp",
     "SpeedRef_bp: must be an array of floats, not a float"},
    {"string in an array", [](const std::string &t) { return two_point_torque_low(t, "[1.0, 2.0]", "[1.0, \"x\"]"); },
     "TorqueLow_table", "TorqueLow_table[1]: must be a float, not a string"},
    {"nested array", [](const std::string &t) { return two_point_torque_low(t, "[1.0, [2.0]]", "[1.0, 2.0]"); },
     "TorqueLow_bp", "TorqueLow_bp[1]: must be a float, not an array"},
    {"infinite scalar", [](const std::string &t) { return replace_value(t, "TorqueMax", "inf"); }, "TorqueMax",
     "TorqueMax: must be finite"},
    {"nan in a table", [](const std::string &t) { return two_point_torque_low(t, "[1.0, 2.0]", "[nan, 2.0]"); },
     "TorqueLow_table", "TorqueLow_table[0]: must be finite"},
    {"integer without an exact binary64",
     [](const std::string &t) { return replace_value(t, "NotchGain", "9007199254740993"); }, "NotchGain",
     "NotchGain: 9007199254740993 has no exact binary64; write it as a float"},
    {"breakpoints repeated", [](const std::string &t) { return two_point_torque_low(t, "[1.0, 1.0]", "[1.0, 2.0]"); },
     "TorqueLow_bp", "TorqueLow_bp[1]: breakpoints must increase strictly: 1 follows 1"},
    {"breakpoints decreasing", [](const std::string &t) { return replace_value(t, "Region_bp", "[0.0, 5.0, 4.0]"); },
     "Region_bp", "Region_bp[2]: breakpoints must increase strictly: 4 follows 5"},
    {"zero after negative zero",
     [](const std::string &t) { return two_point_torque_low(t, "[-0.0, 0.0]", "[1.0, 2.0]"); }, "TorqueLow_bp",
     "TorqueLow_bp[1]: breakpoints must increase strictly: 0 follows -0"},
    {"table shorter than its breakpoints",
     [](const std::string &t) { return replace_value(t, "TorqueLow_table", "[1.0, 2.0, 3.0]"); }, "TorqueLow_table",
     "TorqueLow_table: 3 values over the 26 breakpoints of TorqueLow_bp"},
    {"one point", [](const std::string &t) { return two_point_torque_low(t, "[1.0]", "[1.0]"); }, "TorqueLow_bp",
     "TorqueLow_bp: 1 value, fewer than the 2 a lookup needs"},
    {"no points", [](const std::string &t) { return replace_value(t, "SpeedRef_bp", "[]"); }, "SpeedRef_bp",
     "SpeedRef_bp: 0 values, fewer than the 2 a lookup needs"},
    {"more minimum-pitch points than the record holds",
     [](const std::string &t) { return replace_value(t, "MinPitch_bp", repeated(".0", 73)); }, "MinPitch_bp",
     "MinPitch_bp: 73 values, more than the 72 the parameter record holds"},
    {"more speed-reference points than the record holds",
     [](const std::string &t) { return replace_value(t, "SpeedRef_bp", repeated(".0", 150)); }, "SpeedRef_bp",
     "SpeedRef_bp: 150 values, more than the 149 the parameter record holds"},
    {"more low-torque points than the record holds",
     [](const std::string &t) { return replace_value(t, "TorqueLow_bp", repeated(".0", 27)); }, "TorqueLow_bp",
     "TorqueLow_bp: 27 values, more than the 26 the parameter record holds"},
    {"more high-torque points than the record holds",
     [](const std::string &t) { return replace_value(t, "TorqueHigh_bp", repeated(".0", 21)); }, "TorqueHigh_bp",
     "TorqueHigh_bp: 21 values, more than the 20 the parameter record holds"},
    {"more schedule points than it holds",
     [](const std::string &t) {
       // The built-in set has no schedule, so the three arrays are inserted instead of replaced.
       // All three are needed, since a schedule given in part has an error of its own. Their equal
       // lengths and rising values leave the count, 65 against 64, as the only thing wrong.
       return insert_after(t, "[pitch]",
                           "PitchSchedule_bp = " + repeated(".0", 65) + "\nPitchProportionalGain_table = " +
                               repeated(".0", 65) + "\nPitchIntegralGain_table = " + repeated(".0", 65));
     },
     "PitchSchedule_bp", "PitchSchedule_bp: 65 values, more than the 64 the parameter record holds"},
    {"two regions", [](const std::string &t) { return replace_value(t, "Region_bp", "[0.0, 1.0]"); }, "Region_bp",
     "Region_bp: must hold exactly 3 values, not 2"},
    {"set points for two regions",
     [](const std::string &t) { return replace_value(t, "SpeedSetpoint_table", "[1.0, 2.0]"); }, "SpeedSetpoint_table",
     "SpeedSetpoint_table: 2 values over the 3 breakpoints of Region_bp"},
    {"regions out of order", [](const std::string &t) { return replace_value(t, "Region_table", "[1.0, 3.0, 2.0]"); },
     "Region_table", "Region_table[1]: must be 2 (the entries are the regions 1, 2, 3 in order), not 3"},
    {"region numbers not whole",
     [](const std::string &t) { return replace_value(t, "Region_table", "[1.0, 2.0, 3.5]"); }, "Region_table",
     "Region_table[2]: must be 3 (the entries are the regions 1, 2, 3 in order), not 3.5"},
    {"another period", [](const std::string &t) { return replace_value(t, "Period", "0.02"); }, "Period",
     "Period: must be 0.01 s exactly (every coefficient holds for it), not 0.02"},
    {"a period one bit off", [](const std::string &t) { return replace_value(t, "Period", "0.010000000000000002"); },
     "Period", "Period: must be 0.01 s exactly (every coefficient holds for it), not 0.010000000000000002"},
    {"pitch increments equal",
     [](const std::string &t) { return replace_value(t, "MinPitchIncrement", kMaxPitchIncrement); },
     "MinPitchIncrement",
     "MinPitchIncrement: must be less than MaxPitchIncrement (" + kMaxPitchIncrement + "), not " + kMaxPitchIncrement},
    {"torque floor above the ceiling",
     [](const std::string &t) { return replace_value(t, "TorqueMin", kTorqueMinAboveCeiling); }, "TorqueMin",
     "TorqueMin: must not exceed TorqueMax (" + shortest(kScalars.TorqueMax) + "), not " + kTorqueMinAboveCeiling},
    {"torque rates crossed",
     [](const std::string &t) { return replace_value(t, "MinTorqueRate", kMinTorqueRateAboveMax); }, "MinTorqueRate",
     "MinTorqueRate: must be less than MaxTorqueRate (" + shortest(kScalars.MaxTorqueRate) + "), not " +
         kMinTorqueRateAboveMax},
    {"a torque rate limit that cannot rise",
     [](const std::string &t) { return replace_value(t, "MaxTorqueRate", "-1.0"); }, "MaxTorqueRate",
     "MaxTorqueRate: must be above 0 (the command must be able to rise), not -1"},
    {"a torque rate limit that cannot fall",
     [](const std::string &t) { return replace_value(t, "MinTorqueRate", "0.0"); }, "MinTorqueRate",
     "MinTorqueRate: must be below 0 (the command must be able to fall), not 0"},
    {"a pitch increment that cannot rise",
     [](const std::string &t) { return replace_value(t, "MaxPitchIncrement", "0.0"); }, "MaxPitchIncrement",
     "MaxPitchIncrement: must be above 0 (the command must be able to rise), not 0"},
    {"a pitch increment that cannot fall",
     [](const std::string &t) { return replace_value(t, "MinPitchIncrement", "0.01"); }, "MinPitchIncrement",
     "MinPitchIncrement: must be below 0 (the command must be able to fall), not 0.01"},
    {"maximum pitch at the least minimum pitch",
     [](const std::string &t) { return replace_value(t, "MaxPitch", "-1.0"); },
     "MaxPitch =", "MaxPitch: must be above the least value of MinPitch_table (-1), not -1"},
    {"schedule without its gains",
     [](const std::string &t) { return insert_after(t, "[pitch]", "PitchSchedule_bp = [1.0, 2.0]"); }, "[pitch]",
     "PitchProportionalGain_table: missing in [pitch]" + kSchedule},
    {"schedule gains without breakpoints",
     [](const std::string &t) { return insert_after(t, "[pitch]", "PitchIntegralGain_table = [1.0, 2.0]"); }, "[pitch]",
     "PitchSchedule_bp: missing in [pitch]" + kSchedule},
    {"long unknown key cut short",
     [](const std::string &t) { return insert_after(t, "[pitch]", std::string(300, 'k') + " = 1.0"); }, "kkk",
     std::string(64, 'k') + "...: unknown key in [pitch]"},
    {"control character in a key named",
     [](const std::string &t) { return insert_after(t, "[pitch]", "\"a\\tb\" = 1.0"); }, "\"a",
     "a<TAB>b: unknown key in [pitch]"},
};

// Runs the edits one by one and compares the whole message, so a change of wording in the reader
// has to be made in the table too. The label is streamed into each check because the loop would
// otherwise not show which entry failed.
TEST(ParameterErrors, EachBadFileGivesItsMessage) {
  const std::string builtin = ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "");
  for (const BadFile &bad : kBadFiles) {
    const std::string text = bad.edit(builtin);
    // Starts from the built-in values, not from zeros, so that the comparison after the failed
    // parse has real numbers to lose. A failed parse must leave the caller's set as it was.
    ostrel::ParameterSet untouched = ostrel::parameters::testing::builtin_set();
    std::string error;
    EXPECT_FALSE(ostrel::parse_parameter_set(text, "set.toml", untouched, error)) << bad.label;
    // The line is looked up in the edited text, because inserting or removing a key shifts the
    // lines below it. A fixed number in the table would also go stale whenever the writer's layout
    // changed.
    const std::string expected = "set.toml:" + std::to_string(line_of(text, bad.lineStart)) + ": " + bad.message;
    EXPECT_EQ(error, expected) << bad.label;
    EXPECT_EQ(ostrel::parameters::testing::first_difference(untouched, ostrel::parameters::testing::builtin_set()), "")
        << bad.label;
  }
}

// The edit leaves the line as TorqueMax = = 3. Columns count from 1: the name takes 1 to 9, the
// first equals sign stands at 11 and the second, where the syntax breaks, at 13. Only the text up
// to "not TOML: " is compared, so the detail after it may vary.
TEST(ParameterErrors, TextThatIsNotTomlGivesLineAndColumn) {
  const std::string builtin = ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "");
  const std::string text = replace_value(builtin, "TorqueMax", "= 3");
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_FALSE(ostrel::parse_parameter_set(text, "set.toml", set, error));
  const std::string location = "set.toml:" + std::to_string(line_of(text, "TorqueMax")) + ":13: not TOML: ";
  EXPECT_EQ(error.substr(0, location.size()), location) << error;
}

// Each text holds a run of 5000 characters at a place where the parser has to give up: a bare word
// as a value, a number that turns into letters, a string that is not closed, and a key followed by
// a control character. An error that quoted the run in full would be far over the limit of 300,
// and one that carried a line break would no longer be a single line.
TEST(ParameterErrors, MessagesQuoteLittleOfTheInput) {
  const std::string builtin = ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "");
  const std::string junk(5000, 'x');
  // The list must hold std::string objects throughout, because the loop deduces its type from
  // them. A plain literal among them would not compile.
  for (const std::string &text : {replace_value(builtin, "TorqueMax", junk),
                                  replace_value(builtin, "TorqueMax", "1" + junk), "\"" + junk, junk + "\x01 = 1"}) {
    ostrel::ParameterSet set{};
    std::string error;
    EXPECT_FALSE(ostrel::parse_parameter_set(text, "set.toml", set, error));
    EXPECT_LT(error.size(), 300U) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Checks both sides of the limit with one text, first one byte over it and then exactly on it. The
// padding is a comment, so the longer text is refused for its size and not for its content.
TEST(ParameterErrors, TextOverOneMebibyteIsRefusedUnparsed) {
  std::string text = ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "");
  // The "#" and the spaces add 1 + (1048576 - size) bytes, which makes 1048577 in all, whatever
  // the writer's text measures. That text must itself be shorter than 1 MiB, or the unsigned
  // subtraction would wrap round.
  text += "#" + std::string((1U << 20) - text.size(), ' ');
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_FALSE(ostrel::parse_parameter_set(text, "big.toml", set, error));
  // The message has no line number, unlike the errors found in the content.
  EXPECT_EQ(error, "big.toml: 1048577 bytes, more than the 1 MiB a parameter set may have");
  // Dropping one space gives 1048576 bytes, the largest size accepted.
  text.pop_back();
  EXPECT_TRUE(ostrel::parse_parameter_set(text, "big.toml", set, error)) << error;
}

// Random one-byte edits of the built-in file: each text gives either a set
// that writes and reads back unchanged, or one located line.
TEST(ParameterErrors, AnyEditGivesASetOrOneLocatedLine) {
  const std::string builtin = ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(), "");
  // The bytes are chosen to hit the syntax: digits, signs and exponents for numbers, brackets,
  // quotes and "#" for structure, and line ends. The last three are a control character, a UTF-8
  // lead byte that lacks its second byte in most places, and 0xFF, which does not occur in UTF-8.
  const std::string alphabet = "0123456789.-+e[],=\"#\n\r\t _aZ\x01\xC3\xFF";
  std::mt19937 random(20261225U);  // the standard fixes mt19937's sequence: the same edits everywhere
  int accepted = 0;
  for (int edit = 0; edit < 1000; ++edit) {
    std::string text = builtin;
    // The remainder is used instead of std::uniform_int_distribution, whose algorithm the standard
    // leaves to each library, so the edits would differ between platforms. The slight bias of the
    // remainder does no harm here. The position, the byte and the kind of edit are drawn in
    // separate statements, which fixes their order.
    const std::size_t at = random() % text.size();
    const char byte = alphabet[random() % alphabet.size()];
    // Overwrites, deletes or inserts one byte. Overwriting can put back the byte that was there,
    // and the text is then the unedited one, which must be accepted.
    switch (random() % 3) {
      case 0: text[at] = byte; break;
      case 1: text.erase(at, 1); break;
      default: text.insert(at, 1, byte); break;
    }
    ostrel::ParameterSet set{};
    std::string error;
    if (ostrel::parse_parameter_set(text, "set.toml", set, error)) {
      ++accepted;
      ostrel::ParameterSet again{};
      // A set the reader accepts must also be one the writer can express. This stops the test on
      // failure, since the comparison below needs a set that was read.
      ASSERT_TRUE(ostrel::parse_parameter_set(ostrel::write_parameter_set(set, ""), "again.toml", again, error))
          << "edit " << edit << ": " << error;
      EXPECT_EQ(ostrel::parameters::testing::first_difference(again, set), "") << "edit " << edit;
    } else {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix without scanning the message.
      EXPECT_EQ(error.rfind("set.toml:", 0), 0U) << "edit " << edit << ": " << error;
      // A carriage return counts as a line break too, as the edits can put one into the very token
      // that an error quotes.
      EXPECT_EQ(error.find_first_of("\n\r"), std::string::npos) << "edit " << edit << ": " << error;
      EXPECT_LT(error.size(), 400U) << "edit " << edit << ": " << error;
    }
  }
  // Without this check a reader that refused every text would pass the test, and the round trip
  // above would not have run once.
  EXPECT_GT(accepted, 0);  // edits inside comments and numbers keep a valid set
}

}  // namespace
