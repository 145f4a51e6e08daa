// Reading a turbine's own rotor: the performance table's lookup on a small
// table whose values are exact in binary64, the refusals that name file and
// line, and the IEA-15 case's inertia as the tuning computes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "openfast_case.hpp"
#include "performance_table.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "turbine_file.hpp"

namespace ostrel::sim {
namespace {

namespace fs = std::filesystem;

// Returns the same path string that the reader is given, which lets the refusal test search for
// that path followed by the line number. A second call with the same name overwrites the file.
std::string write_file(const std::string &name, const std::string &text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Pitch 0, 4 deg; tip-speed ratio 2, 4, 6; C_p rows, then C_t and C_q.
const char *const smallTable =
    "# a made-up rotor\n"
    "# Pitch angle vector (deg)\n0 4\n"
    "# TSR vector\n2 4 6\n"
    "# Wind speed vector\n10\n\n"
    "# Power coefficient\n0.25 0.125\n0.5 0.25\n0.375 0.0625\n"
    "# Thrust coefficient\n1 1\n1 1\n1 1\n"
    "# Torque coefficient\n0 0\n0 0\n0 0\n";

// Rows follow the tip-speed ratio and columns the pitch. At ratio 5 and pitch 2 the row for 4
// gives (0.5 + 0.25) / 2 = 0.375, the row for 6 gives (0.375 + 0.0625) / 2 = 0.21875, and halfway
// between them lies 0.296875.
TEST(PerformanceTable, InterpolatesBilinearlyHoldsItsEdgesAndTapersToStandstill) {
  const PerformanceTable t = read_performance_table(write_file("small-cp.txt", smallTable));
  struct Case {
    double lambda, pitch, cp;
  } cases[] = {
      {4.0, 0.0, 0.5},         // a table point
      {3.0, 0.0, 0.375},       // between rows
      {4.0, 2.0, 0.375},       // between columns
      {5.0, 2.0, 0.296875},    // both: (0.375 + 0.21875) / 2
      {9.0, 0.0, 0.375},       // above the last row: held
      {4.0, 20.0, 0.25},       // beyond the last pitch: held
      {4.0, -5.0, 0.5},        // below the first pitch: held
      {1.0, 0.0, 0.125},       // below the first row: C_p(2) x 1/2
      {0.0, 0.0, 0.0},
      {-1.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lambda << ", " << c.pitch);
    // Bit equality is a fair demand here: the table values and the weights of 0, 1/2 and 1 are
    // binary fractions, so no rounding enters.
    EXPECT_BITS(table_power_coefficient(t, c.lambda, c.pitch), c.cp);
  }
  // The peak is the largest of the six C_p entries, 0.5 in the row for ratio 4 and the column for
  // pitch 0.
  const TablePeak peak = table_peak(t);
  EXPECT_BITS(peak.cp, 0.5);
  EXPECT_BITS(peak.tipSpeedRatio, 4.0);
  EXPECT_BITS(peak.pitchDeg, 0.0);
}

TEST(PerformanceTable, RefusesAMalformedTableNamingFileAndLine) {
  const std::string text = smallTable;
  // Each message is what must directly follow the path, with a line number where a single line is
  // at fault. Cutting the text before "# Torque" leaves two matrices of 3 rows, hence 6 of the
  // expected 9.
  struct Case {
    const char *name;
    std::string text;
    std::string message;
  } cases[] = {
      {"not-a-number.txt", "0 4\n2 4 6\n10\n0.25 x\n", ":4: \"x\" is not a finite number"},
      {"axis-falls.txt", "4 0\n2 4 6\n10\n", ":1: the pitch axis needs at least 2 increasing values"},
      {"rows-missing.txt", text.substr(0, text.find("# Torque")), ": 6 matrix rows after the axes, expected 9"},
      {"short-row.txt", "0 4\n2 4 6\n10\n1 1\n1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n",
       ":5: 1 values, expected 2 (one per pitch angle)"},
      {"no-axes.txt", "# nothing\n", ": needs the pitch axis"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(c.name, c.text);
    try {
      read_performance_table(path);
      // Reached only if the malformed table was accepted without an exception.
      ADD_FAILURE() << "read";
    } catch (const TurbineFileError &e) {
      EXPECT_NE(std::string(e.what()).find(path + c.message), std::string::npos) << e.what();
    }
  }
}

// OSTREL_OPENFAST takes precedence when set: if the case is not under it, the result is empty and
// the shared folder is not tried. An empty string means that no case was found.
std::string case_folder() {
  const char *root = std::getenv("OSTREL_OPENFAST");
  const fs::path folder =
      root ? fs::path(root) / "case" : fs::path(OSTREL_SOURCE_DIR) / ".." / "shared" / "openfast" / "case";
  return fs::exists(folder / "IEA-15-240-RWT-Monopile") ? folder.string() : std::string();
}

TEST(TurbineFile, TheIea15CaseGivesTheTuningsRotor) {
  const std::string folder = case_folder();
  // The case data may be absent on a machine, so the test is skipped there and does not fail.
  if (folder.empty()) GTEST_SKIP() << "no OpenFAST case at ../shared/openfast or $OSTREL_OPENFAST";
  TurbineOverrides overrides;
  overrides.caseFolder = folder;
  const Turbine t = read_turbine_file(OSTREL_SOURCE_DIR "/hosts/tune/turbines/iea15.toml", overrides);
  // ostrel-tune's figure (hosts/tune/ostrel_tune/case_files.py, numpy's trapezoids)
  EXPECT_NEAR(t.inertia, 352247836.90793383, 1e-3);
  EXPECT_BITS(t.radius, 120.97);
  EXPECT_BITS(t.pitchRateLimit, 2.0);
  EXPECT_BITS(t.generatorEfficiency, 0.95756);
  EXPECT_BITS(t.minimumRotorSpeedRpm, 5.0);
  EXPECT_BITS(t.ratedRotorSpeedRpm, 7.55);
  // An assertion, since the lines below dereference own.
  ASSERT_TRUE(t.own);
  EXPECT_BITS(t.own->gearboxRatio, 1.0);
  EXPECT_EQ(t.own->table.pitchDeg.size(), 36u);
  EXPECT_EQ(t.own->table.tipSpeedRatio.size(), 26u);

  // The case folder set above stays in overrides, so this second read differs only in the two
  // values, which must replace the computed inertia and the limit of 2.0 exactly.
  overrides.inertia = 4.0e8;
  overrides.pitchRateLimit = 8.0;
  const Turbine changed = read_turbine_file(OSTREL_SOURCE_DIR "/hosts/tune/turbines/iea15.toml", overrides);
  EXPECT_BITS(changed.inertia, 4.0e8);
  EXPECT_BITS(changed.pitchRateLimit, 8.0);
}

}  // namespace
}  // namespace ostrel::sim
