// One row of a table of paths the host names to the adapter (a checkpoint, a
// debug file): what the path is, made in the test's scratch folder, and what
// the adapter's refusal must say.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace ostrel::discon::testing {

struct PathCase {
  const char *name;
  std::function<std::string(const ScratchFolder &)> make;  // makes the path and returns it
  std::vector<std::string> fragments;                      // in the message of the refusal
};

inline void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

// The name of a case's test.
inline std::string path_case_name(const ::testing::TestParamInfo<PathCase> &p) { return p.param.name; }

}  // namespace ostrel::discon::testing
