// The names a shared library defines in its dynamic symbol table, as the
// loader sees them (read with nm from binutils).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace ostrel::testing {

inline std::set<std::string> defined_dynamic_symbols(const std::string &path) {
  const std::string command = "nm -D --defined-only --format=posix '" + path + "'";
  std::FILE *pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  std::set<std::string> names;
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    names.insert(name);
  }
  if (pipe != nullptr) {
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  return names;
}

}  // namespace ostrel::testing
