// Output files appear whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output_file.hpp"

namespace ostrel::sim {
namespace {

std::string contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OutputFile, CommitReplacesTheTargetAndLeavesNoTemporary) {
  const std::string path = testing::TempDir() + "committed.txt";
  // The temporary stream closes at the end of this statement, so "old" is on disk before
  // OutputFile starts.
  std::ofstream(path) << "old";
  {
    OutputFile f(path);
    f.write("new\n");
    EXPECT_EQ(contents(path), "old");  // untouched until the commit
    f.commit();
  }
  // Equality also shows that the old text was replaced, not appended to.
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(OutputFile, AbandonedFileLeavesNothing) {
  const std::string path = testing::TempDir() + "abandoned.txt";
  // Clears a leftover from an earlier run, which would make the first check below fail.
  std::filesystem::remove(path);
  {
    OutputFile f(path);
    // The scope ends without commit(), so the destructor does the removal.
    f.write("half");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(OutputFile, UnwritableFolderIsReported) {
  // The constructor itself throws, before any write.
  EXPECT_THROW(OutputFile("/nonexistent/folder/file.csv"), OutputError);
}

}  // namespace
}  // namespace ostrel::sim
