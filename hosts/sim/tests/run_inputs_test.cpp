// The program's --parameters, --supervisor and --turbine as a user meets
// them: a refused file exits 2 with the reader's message and writes nothing;
// the built-in set from its file gives the built-in run byte for byte; the
// supervisor's trip column and summary line appear only when it is on.
#include <gtest/gtest.h>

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

// Leaves the folder deleted and does not create it, so a folder found after a run was made by the
// program.
std::string out_dir(const std::string &name) { return ostrel::sim::testing::fresh_folder("ostrel-sim-inputs-", name); }

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the program under test opens it. Binary mode keeps the text byte for byte, so line
// numbers in messages match the string.
std::string write_file(const std::string &name, const std::string &text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::string builtinSet = OSTREL_SOURCE_DIR "/parameters/ostrel-builtin.toml";

TEST(RunInputs, RefusedFilesExitWithStatusTwoAndWriteNothing) {
  const std::string notToml = write_file("not-a-set.toml", "Period = [\n");
  // The table header on the second line is never closed, hence the ":2: " expected below.
  const std::string badToml = write_file("turbine-bad-toml.toml", "# a turbine\n[case\n");
  const std::string noCase = write_file("turbine-no-case.toml", "[turbine]\nname = \"x\"\n");
  // The file parses and has its [case] table, so the refusal comes from the case itself: folder
  // and elastodyn join to "/nonexistent/a.dat", which cannot be read.
  const std::string missingKey = write_file(
      "turbine-missing-key.toml",
      "[case]\nfolder = \"/nonexistent\"\nelastodyn = \"a.dat\"\nperformance = \"b.txt\"\n[turbine]\nname = \"x\"\n");
  // args is the option and its value, and args[1] also labels a failure. The message may stand
  // anywhere in the output.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--parameters", "/nonexistent/set.toml"}, "/nonexistent/set.toml"},
      {{"--parameters", notToml}, notToml + ":"},
      {{"--parameters", ::testing::TempDir()}, ::testing::TempDir()},
      {{"--turbine", "/nonexistent/turbine.toml"}, "/nonexistent/turbine.toml"},
      {{"--turbine", badToml}, badToml + ":2: "},
      {{"--turbine", noCase}, noCase + ": no [case] table"},
      {{"--turbine", missingKey}, "/nonexistent/a.dat: cannot read"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1]);
    const std::string dir = out_dir("refused");
    std::vector<std::string> args = c.args;
    // The remaining arguments are the same for each case, so the file under test is what differs
    // between the refusals.
    args.insert(args.end(), {"--wind-constant", "8", "--duration", "1", "--out", dir, "--no-plot"});
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output.rfind("ostrel-sim: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Exactly one newline rules out usage text or a second message after the refusal.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line: " << r.output;
    EXPECT_FALSE(fs::exists(dir)) << "nothing written";
  }
}

TEST(RunInputs, TheBuiltInSetFromItsFileRunsAsTheBuiltInSet) {
  const std::vector<std::string> wind{"--wind-steps", "0:8,30:14", "--no-plot", "-q"};
  const std::string builtin = out_dir("builtin");
  const std::string fromFile = out_dir("from-file");
  std::vector<std::string> a = wind, b = wind;
  a.insert(a.end(), {"--out", builtin});
  b.insert(b.end(), {"--out", fromFile, "--parameters", builtinSet});
  // Both statuses are asserted before the files are compared: contents() returns an empty string
  // for a file it cannot open, so two runs without output would otherwise compare equal.
  ASSERT_EQ(run(a).status, 0);
  ASSERT_EQ(run(b).status, 0);
  EXPECT_EQ(contents(builtin + "/ostrel-sim.csv"), contents(fromFile + "/ostrel-sim.csv"));
  const std::string summary = contents(fromFile + "/summary.txt");
  EXPECT_NE(summary.find("Parameters: " + builtinSet + ", fingerprint "), std::string::npos) << summary;
  // The 14 is the length of ", fingerprint ", so at is the first digit. Sixteen lower-case hex
  // digits and then a newline fix both the alphabet and the length of the fingerprint.
  const std::size_t at = summary.find(", fingerprint ") + 14;
  EXPECT_EQ(summary.substr(at, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << summary;
  EXPECT_EQ(summary[at + 16], '\n');
  EXPECT_EQ(contents(builtin + "/summary.txt").find("Parameters:"), std::string::npos);
}

TEST(RunInputs, TheSupervisorAddsATripColumnAndSaysWhenItTripped) {
  const std::string bare = out_dir("bare");
  const std::string supervised = out_dir("supervised");
  const std::string calm = out_dir("calm");
  // The step at 120 s leaves 30 s in which to trip and shut down. Both runs share these arguments,
  // so --supervisor is their only difference besides the folder.
  const std::vector<std::string> step{"--wind-steps", "0:8,120:20", "--duration", "150", "--no-plot", "-q"};
  std::vector<std::string> a = step, b = step;
  a.insert(a.end(), {"--out", bare});
  b.insert(b.end(), {"--out", supervised, "--supervisor"});
  ASSERT_EQ(run(a).status, 0);
  ASSERT_EQ(run(b).status, 0);
  ASSERT_EQ(run({"--wind-constant", "8", "--duration", "30", "--no-plot", "-q", "--supervisor", "--out", calm}).status, 0);

  const std::string bareCsv = contents(bare + "/ostrel-sim.csv");
  const std::string csv = contents(supervised + "/ostrel-sim.csv");
  EXPECT_EQ(bareCsv.substr(0, bareCsv.find('\n')).find("trip"), std::string::npos);
  EXPECT_NE(csv.substr(0, csv.find('\n')).find(",pitch_speed_reference_rpm,trip"), std::string::npos);
  // The trip value ends its row, so the pattern spans two rows: one ending in 0, then one whose
  // time begins with 12.
  EXPECT_NE(csv.find(",0\n12"), std::string::npos);  // running before the step
  EXPECT_NE(csv.find(",1\n149.99"), std::string::npos);  // overspeed (1) to the end
  // Pins the trip to the hundredth of a second, about 3 s after the step, so a change in the
  // plant, the law or the limits can move this number.
  EXPECT_NE(contents(supervised + "/summary.txt").find("supervisor                  tripped at 122.98 s: overspeed; shut down"),
            std::string::npos)
      << contents(supervised + "/summary.txt");
  EXPECT_NE(contents(calm + "/summary.txt").find("supervisor                  no trip"), std::string::npos);
  EXPECT_EQ(contents(bare + "/summary.txt").find("supervisor"), std::string::npos);
}

}  // namespace
