// The parameter file reader on files it accepts: values read exactly, quotes,
// comments, Windows and old Mac line ends, DebugFile paths beside the file. (Files it
// refuses are tested through DISCON in discon_errors_test.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "parameter_file.hpp"
#include "scratch_folder.hpp"

namespace {

using ostrel::discon::RotorSpeedSource;
using ostrel::discon::Settings;

// One file's text and the settings it must give. A setting the text leaves out is expected at its
// default: ratio 1.0, Rotor, no debug file.
struct AcceptedCase {
  const char *name;
  const char *contents;
  double gearboxRatio;
  RotorSpeedSource source;
  const char *debugFile;  // relative to the file's folder; "" for none
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const AcceptedCase &c, std::ostream *os) { *os << c.name; }

class DisconParameterFile : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(DisconParameterFile, ReadsTheSettings) {
  const AcceptedCase &c = GetParam();
  ostrel::discon::testing::ScratchFolder folder;
  const std::string path = folder.write("ostrel.in", c.contents);
  Settings s;
  // Several cases have no GearboxRatio line and still expect 1.0, so the reader must give back a
  // full set of defaults and not just overwrite the settings it finds.
  s.gearboxRatio = -1.0;  // untouched on failure, replaced on success
  // An empty return is success, anything else is an error text. ASSERT stops here, as comparing
  // settings after a refusal would only add noise.
  ASSERT_EQ(ostrel::discon::read_parameter_file(path, s), "");
  // Compared bit for bit, so 96.99999999999999 read as its neighbour 97 fails.
  EXPECT_EQ(std::memcmp(&s.gearboxRatio, &c.gearboxRatio, sizeof(double)), 0) << s.gearboxRatio;
  EXPECT_EQ(s.rotorSpeedSource, c.source);
  const std::string expected = *c.debugFile == '\0' ? "" : folder.file(c.debugFile);
  EXPECT_EQ(s.debugFile, expected);
}

// The line end cases fix what counts as one line: in mixed_line_ends, CR LF ends the comment, the
// lone CR after it is an empty line, and the ratio 3 follows. Both ends of the ratio's range,
// 0.001 and 1e4, are themselves accepted. In byte_order_mark_before_a_value the literal is split
// after \xBF because a hex escape would otherwise take in the digit 1 that follows.
const AcceptedCase kAccepted[] = {
    {"all_settings",
     "97.0  GearboxRatio      ! generator / rotor speed\n"
     "generator  RotorSpeedSource  ! record 20\n"
     "debug.csv  DebugFile  ! beside\n",
     97.0, RotorSpeedSource::Generator, "debug.csv"},
    {"exact_decimal", "96.99999999999999 GearboxRatio\n", 96.99999999999999, RotorSpeedSource::Rotor, ""},
    {"exponent_and_plus", "+1.25e2 GearboxRatio\n", 125.0, RotorSpeedSource::Rotor, ""},
    {"comment_without_mark", "50 GearboxRatio - the ratio [-]\n", 50.0, RotorSpeedSource::Rotor, ""},
    {"windows_line_ends", "50 GearboxRatio\r\nrotor RotorSpeedSource\r\n\r\n", 50.0, RotorSpeedSource::Rotor, ""},
    {"old_mac_line_ends", "97 GearboxRatio\rgenerator RotorSpeedSource\r! comment\rdebug.csv DebugFile\r", 97.0,
     RotorSpeedSource::Generator, "debug.csv"},
    {"mixed_line_ends", "! settings\r\n\r3 GearboxRatio\n\ngenerator RotorSpeedSource\r", 3.0,
     RotorSpeedSource::Generator, ""},
    {"no_final_line_end", "generator RotorSpeedSource", 1.0, RotorSpeedSource::Generator, ""},
    {"least_ratio", "0.001 GearboxRatio\n", 0.001, RotorSpeedSource::Rotor, ""},
    {"greatest_ratio", "1e4 GearboxRatio\n", 10000.0, RotorSpeedSource::Rotor, ""},
    {"tabs", "\t2\tGearboxRatio\t!tabs\n", 2.0, RotorSpeedSource::Rotor, ""},
    {"quoted_path_with_spaces", "\"logs of turbine 1.csv\"  DebugFile\n", 1.0, RotorSpeedSource::Rotor,
     "logs of turbine 1.csv"},
    {"single_quoted_path", "'run.csv' DebugFile ! quoted\n", 1.0, RotorSpeedSource::Rotor, "run.csv"},
    {"empty_path_means_none", "\"\" DebugFile\n", 1.0, RotorSpeedSource::Rotor, ""},
    {"byte_order_mark_before_a_comment", "\xEF\xBB\xBF! Ostrel settings\n50 GearboxRatio\n", 50.0,
     RotorSpeedSource::Rotor, ""},
    {"byte_order_mark_before_a_value", "\xEF\xBB\xBF" "1.0 GearboxRatio\n", 1.0, RotorSpeedSource::Rotor, ""},
    {"byte_order_mark_tabs_and_crlf", "\xEF\xBB\xBF\t97\tGearboxRatio\t! tabs\r\ngenerator\tRotorSpeedSource\r\n", 97.0,
     RotorSpeedSource::Generator, ""},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, DisconParameterFile, ::testing::ValuesIn(kAccepted),
                         [](const ::testing::TestParamInfo<AcceptedCase> &p) { return std::string(p.param.name); });

TEST(DisconParameterFilePaths, AbsoluteDebugFileStaysAsWritten) {
  ostrel::discon::testing::ScratchFolder folder;
  const std::string absolute = folder.file("elsewhere.csv");
  // Quoted because the scratch folder's path may hold spaces, which would end an unquoted value.
  const std::string path = folder.write("ostrel.in", "\"" + absolute + "\" DebugFile\n");
  Settings s;
  ASSERT_EQ(ostrel::discon::read_parameter_file(path, s), "");
  EXPECT_EQ(s.debugFile, absolute);
}

// The first case names another setting only, which shows the default of a file that is silent on
// StartMode.
TEST(DisconParameterFileStartMode, HostByDefaultRestOnRequest) {
  ostrel::discon::testing::ScratchFolder folder;
  const struct {
    const char *contents;
    ostrel::discon::StartMode mode;
  } cases[] = {{"1 GearboxRatio\n", ostrel::discon::StartMode::Host},
               {"host StartMode\n", ostrel::discon::StartMode::Host},
               {"rest StartMode ! the law's initial states\n", ostrel::discon::StartMode::Rest}};
  for (const auto &c : cases) {
    // New for each case, so that a mode read from one file cannot make the next case pass.
    Settings s;
    ASSERT_EQ(ostrel::discon::read_parameter_file(folder.write("ostrel.in", c.contents), s), "");
    EXPECT_EQ(s.startMode, c.mode) << c.contents;
  }
}

// Both spellings are tested beside the silent file, since "on" gives the same result as the
// default.
TEST(DisconParameterFileSupervisor, OnByDefaultOffOnRequest) {
  ostrel::discon::testing::ScratchFolder folder;
  const struct {
    const char *contents;
    bool supervisor;
  } cases[] = {{"1 GearboxRatio\n", true}, {"on Supervisor\n", true}, {"off Supervisor ! the bare law\n", false}};
  for (const auto &c : cases) {
    Settings s;
    ASSERT_EQ(ostrel::discon::read_parameter_file(folder.write("ostrel.in", c.contents), s), "");
    EXPECT_EQ(s.supervisor, c.supervisor) << c.contents;
  }
}

// A ParameterSet path lies beside the parameter file, as a DebugFile path
// does; without the line (or with "") the built-in set.
TEST(DisconParameterFilePaths, ParameterSetBesideTheFile) {
  // None of the set files named here is written, yet each read must succeed: the reader only works
  // out the path and does not open the set.
  ostrel::discon::testing::ScratchFolder folder;
  const std::string absolute = folder.file("sets/other.toml");
  const struct {
    std::string contents;
    std::string parameterSet;
  } cases[] = {{"1 GearboxRatio\n", ""},
               {"\"\" ParameterSet\n", ""},
               {"law.toml  ParameterSet  ! the law's numbers\n", folder.file("law.toml")},
               {"'sets of mine/law.toml' ParameterSet\n", folder.file("sets of mine/law.toml")},
               {"\"" + absolute + "\" ParameterSet\n", absolute}};
  for (const auto &c : cases) {
    Settings s;
    ASSERT_EQ(ostrel::discon::read_parameter_file(folder.write("ostrel.in", c.contents), s), "") << c.contents;
    // Compared as paths and not as text, so that a different but equivalent separator on Windows
    // does not fail the case.
    EXPECT_EQ(std::filesystem::path(s.parameterSet), std::filesystem::path(c.parameterSet)) << c.contents;
  }
}

TEST(DisconParameterFilePaths, FailureLeavesTheSettingsAlone) {
  ostrel::discon::testing::ScratchFolder folder;
  // The good line comes first on purpose: a reader that stored each value as it went would leave
  // 97 behind when the second line is refused.
  const std::string path = folder.write("ostrel.in", "97 GearboxRatio\nbad RotorSpeedSource\n");
  Settings s;
  EXPECT_NE(ostrel::discon::read_parameter_file(path, s), "");
  // The eight bytes are the double 1.0, 0x3FF0000000000000, lowest byte first as a little-endian
  // machine holds it. memcmp is given the length, so the zero bytes in the literal do not end the
  // comparison.
  EXPECT_EQ(std::memcmp(&s.gearboxRatio, "\0\0\0\0\0\0\xf0\x3f", 8), 0);  // still 1.0
}

}  // namespace
