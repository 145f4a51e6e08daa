// Running ostrel-sim (OSTREL_SIM_PROGRAM) from a test as a user's shell
// would, and reading what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace ostrel::sim::testing {

struct Result {
  int status;
  std::string output;  // standard output and error together
};

inline std::string quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline Result run(const std::vector<std::string> &args) {
  std::string command = quoted(OSTREL_SIM_PROGRAM);
  for (const std::string &a : args) command += " " + quoted(a);
  command += " 2>&1";
  std::FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A fresh output folder "<prefix><name>" in the test's temporary folder.
inline std::string fresh_folder(const std::string &prefix, const std::string &name) {
  const std::string dir = ::testing::TempDir() + prefix + name;
  std::filesystem::remove_all(dir);
  return dir;
}

inline std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ostrel::sim::testing
