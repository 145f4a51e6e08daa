// The program as a user meets it: bad options and bad wind files exit
// non-zero with a clear message and leave no output behind, a seed fixes
// the output byte for byte, and the plot step says what it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace {

namespace fs = std::filesystem;
using ostrel::sim::testing::contents;
using ostrel::sim::testing::Result;
using ostrel::sim::testing::run;

// Each test passes its own folder names, so a CSV left by one test is not mistaken for another's.
// Only the loop over bad options uses one name repeatedly, and none of its runs may leave a CSV.
std::string out_dir(const std::string &name) { return ostrel::sim::testing::fresh_folder("ostrel-sim-", name); }

// Counts consecutive decimal digits and starts again at any other character: "1e+07" gives 2,
// "1000000001 rows" gives 10. A huge double printed in fixed notation shows up as a very long run;
// 1e300 would have 301 digits. Inside this function the counter hides the helper of the same name
// that starts the program.
std::size_t longest_digit_run(const std::string &text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Each case is a separate run of the program that must be refused before it writes data. Between
// them the cases cover unknown options, options that exclude each other, text that is not a
// number, values just outside a range, values binary64 cannot hold, and runs that would be too
// long or write too much.
TEST(CommandLine, BadOptionsExitWithStatusTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found anywhere in the output. Some cases give only the option's name; the
    // others pin the wording, including how the rejected value and its limits are printed.
    const char *message;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--wind-constant", "fast"}, "--wind-constant"},
      {{"--wind-constant", "5", "--wind-ramp", "3:4"}, "excludes"},
      {{"--wind-ramp", "5"}, "--wind-ramp: \"5\" is not of the form FROM:TO"},
      {{"--wind-ramp", "5:x"}, "--wind-ramp: \"x\" is not a finite number"},
      {{"--wind-steps", "0:5,abc"}, "--wind-steps: \"abc\" is not of the form TIME:SPEED"},
      {{"--wind-steps", "10:5,5:6"}, "--wind-steps: step time 5 s does not follow 10 s"},
      {{"--wind-steps", "0:-3"}, "--wind-steps: wind speed -3 m/s is negative"},
      {{"--wind-turbulent", "12:-0.1"}, "--wind-turbulent: intensity -0.1 is negative"},
      {{"--wind-turbulent", "0:0.1"}, "--wind-turbulent: mean 0 m/s is not positive"},
      {{"--wind-constant", "5", "--duration", "0"}, "--duration: \"0\" is out of its range, from 0.01 to 1e+07 s"},
      {{"--duration", "inf"}, "--duration: \"inf\" is not a finite number"},
      {{"--duration", "1e400"}, "--duration: \"1e400\" is out of the range of binary64"},
      {{"--duration", "nan"}, "--duration: \"nan\" is not a finite number"},
      {{"--duration", "10s"}, "--duration: \"10s\" is not a number"},
      {{"--wind-constant", "nan"}, "--wind-constant: \"nan\" is not a finite number"},
      {{"--wind-constant", "-1"}, "--wind-constant: \"-1\" is out of its range, from 0 to 100 m/s"},
      {{"--wind-constant", "1e300"}, "--wind-constant: \"1e300\" is out of its range, from 0 to 100 m/s"},
      {{"--duration", "0.004"}, "--duration: \"0.004\" is out of its range, from 0.01 to 1e+07 s"},
      {{"--duration", "9.3e16"}, "--duration: \"9.3e16\" is out of its range, from 0.01 to 1e+07 s"},
      {{"--inertia", "1e-300"}, "--inertia: \"1e-300\" is out of its range, from 1000 to 1e+13 kg m^2"},
      {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 2^64 - 1"},
      {{"--max-csv-size", "-1"}, "--max-csv-size: \"-1\" is not a size from 0 bytes to 1 PB"},
      {{"--max-csv-size", "2PB"}, "--max-csv-size: \"2PB\" is not a size from 0 bytes to 1 PB"},
      {{"--wind-steps", "0:5,10:1e300"}, "--wind-steps: wind speed 1e+300 m/s is above the 100 m/s"},
      {{"--wind-ramp", "5:101"}, "--wind-ramp: wind speed 101 m/s is above the 100 m/s"},
      {{"--wind-turbulent", "12:3"}, "--wind-turbulent: intensity 3 is above 1"},
      {{"--wind-condition", "ntm:1e300"}, "--wind-condition: hub wind speed \"1e300\" is above the 100 m/s"},
      {{"--wind-steps", "0:5,9.3e16:6"}, "the run would simulate 9.3e+16 s, more than the 10000000 s a run may"},
      {{"--inertia", "nan"}, "--inertia: \"nan\" is not a finite number"},
      {{"--inertia", "1e400"}, "--inertia: \"1e400\" is out of the range of binary64"},
      {{"--hub-height", "inf"}, "--hub-height: \"inf\" is not a finite number"},
      {{"--length-scale", "-inf"}, "--length-scale: \"-inf\" is not a finite number"},
      {{"--initial-rpm", "nan"}, "--initial-rpm: \"nan\" is not a finite number"},
      {{"--initial-pitch", "inf"}, "--initial-pitch: \"inf\" is not a finite number"},
      {{"--pitch-time-constant", "nan"}, "--pitch-time-constant: \"nan\" is not a finite number"},
      {{"--pitch-rate-limit", "0"}, "--pitch-rate-limit: \"0\" is out of its range, from 0.01 to 100 deg/s"},
      {{"--speed-sensor-lag", "nan"}, "--speed-sensor-lag: \"nan\" is not a finite number"},
      {{"--wind-sensor-lag", "-inf"}, "--wind-sensor-lag: \"-inf\" is not a finite number"},
      {{"--wind-condition", "eog:12", "--rotor-diameter", "nan"}, "--rotor-diameter: \"nan\" is not a finite number"},
      {{"--wind-condition", "eog:12", "--rotor-diameter", "1e999"},
       "--rotor-diameter: \"1e999\" is out of the range of binary64"},
      {{"--wind-condition", "ecd:12", "--event-start", "nan"}, "--event-start: \"nan\" is not a finite number"},
      {{"--wind-condition", "ecd:12", "--event-start", "-inf"}, "--event-start: \"-inf\" is not a finite number"},
      {{"--wind-condition", "ecd:12", "--event-start", "-1"},
       "--event-start: \"-1\" is out of its range, from 0 to 1e+07 s"},
      {{"--wind-ramp", "5:nan"}, "--wind-ramp: \"nan\" is not a finite number"},
      {{"--wind-turbulent", "inf:0.1"}, "--wind-turbulent: \"inf\" is not a finite number"},
      {{"--wind-steps", "0:5,1e400:6"}, "--wind-steps: \"1e400\" is not a finite number"},
      {{"--wind-constant", "5", "--duration", "1e7"},
       "the run would write a CSV of up to 185 GB (1000000001 rows for 10000000 s), above the limit of 4.0 GB: "
       "shorten --duration, write fewer rows with --write-every, or raise --max-csv-size"},
      {{"--wind-constant", "5", "--duration", "600", "--max-csv-size", "1MB"}, "above the limit of 1.0 MB"},
      {{"--max-csv-size", "lots"}, "--max-csv-size"},
      {{"--wind-format", "xml"}, "--wind-format"},
      {{"--write-every", "0"}, "--write-every"},
      {{"--inertia", "-1"}, "--inertia"},
      {{"--wind-file", "/nonexistent/wind.hh"}, "/nonexistent/wind.hh"},
  };
  for (const Case &c : cases) {
    const std::string dir = out_dir("bad-option");
    std::vector<std::string> args = c.args;
    // The common options go after the case's own, so args[0] remains the option under test and
    // names the case in a failure. With --no-plot, a missing Python cannot be the cause of the
    // non-zero status.
    args.insert(args.end(), {"--out", dir, "--no-plot"});
    const Result r = run(args);
    // Status 2 marks a refused command line, including a wind file that does not exist. A wind
    // file that exists but cannot be parsed ends with 1, as the next test shows.
    EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir + "/ostrel-sim.csv")) << c.args[0];
    // Limits and values must be printed in short form, such as 1e+07. The longest number the table
    // itself expects is the row count 1000000001 with 10 digits, well under 20. The seed limit is
    // written as 2^64 - 1 because in full it would have 20 digits.
    EXPECT_LT(longest_digit_run(r.output), 20u) << "a number in full: " << r.output;
  }
  // 2^64 would wrap to 2^64 - 1; only the text given repeats its 20 digits
  const Result wrapped = run({"--seed", "18446744073709551616", "--out", out_dir("bad-seed"), "--no-plot"});
  // This case stands outside the table because its message quotes a number of 20 digits, which the
  // loop's check on digit runs would reject.
  EXPECT_EQ(wrapped.status, 2) << wrapped.output;
  EXPECT_NE(wrapped.output.find("--seed: \"18446744073709551616\" is not a whole number from 0 to 2^64 - 1"),
            std::string::npos)
      << wrapped.output;
}

TEST(CommandLine, MalformedWindFileNamesFileAndLineAndWritesNothing) {
  const std::string wind = ::testing::TempDir() + "broken.hh";
  std::ofstream(wind) << "! header\n0 10 0 0 0 0 0 0\n5 11 0 0 zero 0 0 0\n";
  const std::string dir = out_dir("broken");
  const Result r = run({"--wind-file", wind, "--out", dir, "--no-plot"});
  EXPECT_EQ(r.status, 1) << r.output;
  // Lines and columns both count from 1, and the header counts as a line: "zero" is the fifth
  // field of "5 11 0 0 zero 0 0 0".
  EXPECT_NE(r.output.find(wind + ":3: column 5: \"zero\" is not a number"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir + "/ostrel-sim.csv"));
}

TEST(CommandLine, SameSeedSameFileOtherSeedOtherFile) {
  // Each run writes to a folder of its own and the text is read back whole, so the comparisons
  // below cover every byte, header included.
  auto csv_for_seed = [](const std::string &seed, const std::string &name) {
    const std::string dir = out_dir(name);
    const Result r = run({"--wind-turbulent", "14:0.12", "--seed", seed, "--duration", "60", "--out", dir,
                          "--no-plot", "--quiet"});
    // An EXPECT, since a fatal ASSERT returns without a value and would not compile in a lambda
    // that returns a string.
    EXPECT_EQ(r.status, 0) << r.output;
    return contents(dir + "/ostrel-sim.csv");
  };
  const std::string first = csv_for_seed("42", "seed-a");
  const std::string again = csv_for_seed("42", "seed-b");
  const std::string other = csv_for_seed("43", "seed-c");
  // Two empty texts would also compare equal, so the size is checked first: 60 s make 6000 rows,
  // and at 50 bytes or more each the file must exceed 300000 bytes.
  EXPECT_GT(first.size(), 6000u * 50u);  // a row per 0.01 s step
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST(CommandLine, WritesCsvAndSummaryAndPrintsTheSummary) {
  const std::string dir = out_dir("outputs");
  const Result r = run({"--wind-constant", "13", "--duration", "30", "--out", dir, "--no-plot"});
  ASSERT_EQ(r.status, 0) << r.output;
  // The table has a row for every region, even one with no time in it, so this shows that the
  // summary reached the terminal, not that region 3 was entered.
  EXPECT_NE(r.output.find("time in region 3"), std::string::npos) << r.output;
  EXPECT_NE(contents(dir + "/summary.txt").find("rotor speed (rpm)"), std::string::npos);
  const std::string csv = contents(dir + "/ostrel-sim.csv");
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // The comma at its end means that further columns follow.
  EXPECT_EQ(csv.rfind("time_s,wind_mps,rotor_speed_rpm,pitch_cmd_deg,pitch_deg,torque_cmd_Nm,", 0), 0u);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3001);  // header and 3000 steps
  EXPECT_FALSE(fs::exists(dir + "/ostrel-sim.csv.partial"));
}

TEST(CommandLine, WriteEveryThinsTheCsvButNotTheSummary) {
  const std::string full = out_dir("every-1");
  const std::string thin = out_dir("every-10");
  // Both runs have the same wind and duration and differ only in --write-every, so any difference
  // between their summaries comes from the thinning.
  ASSERT_EQ(run({"--wind-constant", "9", "--duration", "30", "--out", full, "--no-plot", "-q"}).status, 0);
  ASSERT_EQ(run({"--wind-constant", "9", "--duration", "30", "--out", thin, "--no-plot", "-q", "--write-every", "10"})
                .status,
            0);
  const std::string csv = contents(thin + "/ostrel-sim.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 301);  // header and every tenth of 3000 steps
  // The newline and the comma tie the match to a whole time field at the start of a row. Steps 0,
  // 10, 20 and so on are kept, so 0.10 is there and 0.01 is not; the last row is at 29.90 s.
  EXPECT_NE(csv.find("\n0.10,"), std::string::npos);
  EXPECT_EQ(csv.find("\n0.01,"), std::string::npos);
  // The statistics must be fed at every step, before rows are dropped. Fed from the written rows
  // alone, extremes and means would depend on --write-every.
  EXPECT_EQ(contents(full + "/summary.txt"), contents(thin + "/summary.txt"));
}

TEST(CommandLine, PlotWithoutMatplotlibSaysWhatToInstall) {
  const std::string dir = out_dir("no-python");
  // An interpreter path that does not exist makes the plot step fail on every machine, whether or
  // not matplotlib is installed. The simulation itself must have finished by then.
  const Result r = run({"--wind-constant", "8", "--duration", "5", "--out", dir, "--python", "/nonexistent/python3"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("apt-get install python3-matplotlib"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir + "/ostrel-sim.csv"));  // the data are kept; only the picture is missing
  EXPECT_FALSE(fs::exists(dir + "/ostrel-sim.png"));
}

TEST(CommandLine, PlotIsWrittenWhenMatplotlibIsThere) {
  // The probe is a one-second run with the plot step on. Any non-zero status skips the test, so
  // machines without matplotlib do not report a failure.
  if (run({"--wind-constant", "8", "--duration", "1", "--out", out_dir("probe"), "--quiet"}).status != 0) {
    GTEST_SKIP() << "no Python with matplotlib on this machine";
  }
  const std::string dir = out_dir("plot");
  const Result r = run({"--wind-steps", "0:8,20:12", "--duration", "40", "--out", dir});
  ASSERT_EQ(r.status, 0) << r.output;
  // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1. An
  // empty text makes substr throw, which also fails the test.
  EXPECT_EQ(contents(dir + "/ostrel-sim.png").substr(1, 3), "PNG");
}

TEST(CommandLine, HelpDescribesTheModel) {
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  // The fragments include formatted numbers, so a change of the design point or of the number of
  // decimals in the help text fails here too.
  for (const char *text : {"J dw/dt = Q_aero - Q_gen", "Cp_max = 0.48", "lambda_opt = 9.00", "Kaimal",
                           "ostrel::Controller", "--wind-file"}) {
    EXPECT_NE(r.output.find(text), std::string::npos) << text;
  }
  // a flag is shown as a flag, without a default value in braces
  EXPECT_NE(r.output.find("  --no-plot  "), std::string::npos) << r.output;
  // The two spaces around --no-plot above and this check together fix how a flag is listed.
  EXPECT_EQ(r.output.find("{false}"), std::string::npos) << r.output;
}

}  // namespace
