// The instance library exports exactly the functions its header declares:
// no name of the control law, of the exported-record library or of the C++
// runtime.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/kit/symbol_table.hpp"

using ostrel::testing::defined_dynamic_symbols;

namespace {

// Every "OSTREL_INSTANCE_API type name(" declaration of the header.
std::set<std::string> declared_functions(const std::string &header) {
  std::ifstream in(header);
  EXPECT_TRUE(in) << header;
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::regex declaration("OSTREL_INSTANCE_API[^;(]*?\\b(ostrel_[a-z_]+)\\s*\\(");
  std::set<std::string> names;
  for (std::sregex_iterator m(source.begin(), source.end(), declaration), end; m != end; ++m) {
    names.insert((*m)[1]);
  }
  return names;
}

TEST(InstanceExports, ExactlyTheHeadersFunctions) {
  const std::set<std::string> declared = declared_functions(OSTREL_INSTANCE_HEADER_PATH);
  for (const char *name : {"ostrel_version", "ostrel_create", "ostrel_place", "ostrel_step", "ostrel_restore"}) {
    EXPECT_EQ(declared.count(name), 1U) << name << " not found in the header: the reader of declarations is wrong";
  }
  EXPECT_EQ(defined_dynamic_symbols(OSTREL_INSTANCE_LIBRARY_PATH), declared);
}

}  // namespace
