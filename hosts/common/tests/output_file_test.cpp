// Output files appear whole or not at all, and never write through a name
// that is already taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "hosts/common/output_file.hpp"

namespace ostrel::host {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error, so a comparison with
// non-empty text is what exposes a missing file.
std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder for one test.
std::string folder(const std::string &name) {
  const std::string path = ::testing::TempDir() + "ostrel-output-file-" + name;
  // Files left by an earlier run would otherwise turn up in names_in and break its exact
  // comparisons.
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// Directory iteration has no fixed order, so the names are sorted before tests compare them with a
// list.
std::vector<std::string> names_in(const std::string &path) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, CommitReplacesTheTargetAndLeavesNoTemporary) {
  const std::string dir = folder("commit");
  const std::string path = dir + "/committed.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before OutputFile looks at it.
  std::ofstream(path) << "old";
  {
    OutputFile f(path);
    f.write("new\n");
    EXPECT_EQ(contents(path), "old");  // untouched until the commit
    // Staying in the target's folder keeps the rename within one file system.
    EXPECT_EQ(fs::path(f.temporary_path()).parent_path(), fs::path(dir));
    f.commit();
    EXPECT_TRUE(f.temporary_path().empty());
  }
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"committed.txt"});
}

TEST(OutputFile, AbandonedFileLeavesNothingAndTheOldFileAsItWas) {
  const std::string dir = folder("abandoned");
  std::ofstream(dir + "/kept.txt") << "old";
  {
    OutputFile fresh(dir + "/abandoned.txt");
    // Neither file is committed, so the destructors at the end of the block must remove both
    // temporaries.
    fresh.write("half");
    OutputFile over(dir + "/kept.txt");
    over.write("half");
  }
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(contents(dir + "/kept.txt"), "old");
}

TEST(OutputFile, TakenTemporaryNameIsNeverWrittenThrough) {
  const std::string dir = folder("taken");
  const std::string victim = dir + "/victim.txt";
  std::ofstream(victim) << "precious";
  {
    OutputFile first(dir + "/out.txt");
    // a link planted where a second writer would put its temporary
    fs::create_symlink(victim, first.temporary_path() + "-1");
    // The plain name belongs to first and "-1" is the link; exclusive creation fails with EEXIST
    // on both, so second settles on "-2".
    OutputFile second(dir + "/out.txt");
    EXPECT_NE(second.temporary_path(), first.temporary_path() + "-1");
    second.write("x");
  }
  EXPECT_EQ(contents(victim), "precious");
}

TEST(OutputFile, SpecialFileIsWrittenInPlace) {
  OutputFile sink("/dev/null");
  EXPECT_TRUE(sink.written_in_place());
  EXPECT_TRUE(sink.temporary_path().empty());
  sink.write("discarded");
  // With no temporary, commit() only flushes and closes; nothing is renamed.
  sink.commit();
}

TEST(OutputFile, FullDiskIsReportedWithItsReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  OutputFile full("/dev/full");
  try {
    // Whether the error surfaces in this write or in the flush inside commit(), both report
    // "cannot write", so the expected message is the same.
    full.write(std::string(100000, 'x'));
    full.commit();
    FAIL() << "a write to /dev/full succeeded";
  } catch (const OutputError &e) {
    EXPECT_EQ(std::string(e.what()), "/dev/full: cannot write: No space left on device");
  }
}

TEST(OutputFile, UnwritableFolderIsReported) {
  try {
    // A missing path is not a special file, so the constructor goes on to create a temporary, and
    // that open fails.
    OutputFile("/nonexistent/folder/file.csv");
    FAIL() << "no error";
  } catch (const OutputError &e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/file.csv: cannot create"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
}

}  // namespace
}  // namespace ostrel::host
