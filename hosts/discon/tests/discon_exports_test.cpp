// The adapter library's export table: DISCON and nothing else. Hosts look
// for the single-pointer CONTROLLER entry first and must not find it; the
// core's routines and records linked inside must stay inside.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "discon_library.hpp"
#if !defined(_WIN32)
#include "tests/kit/symbol_table.hpp"

using ostrel::testing::defined_dynamic_symbols;
#endif

namespace {

TEST(DisconExports, FindsDisconAndNoOtherEntryPoint) {
  ostrel::discon::testing::DisconLibrary lib;
  EXPECT_NE(lib.library().find("DISCON"), nullptr);
  for (const char *name : {"CONTROLLER", "discon", "DISCON_", "Ostrel_initialize", "Ostrel_step", "Ostrel_U",
                           "Ostrel_DW", "Ostrel_ConstP", "look1_pbinlcpw", "look_SplNBinCSd", "rt_Spline2Derivd",
                           "plook_bincp", "binsearch_u32d_prevIdx"}) {
    EXPECT_EQ(lib.library().find(name), nullptr) << name << " is exported";
  }
}

#if !defined(_WIN32)
TEST(DisconExports, DynamicSymbolTableHoldsExactlyDiscon) {
  EXPECT_EQ(defined_dynamic_symbols(ostrel::discon::testing::adapter_library_path()), std::set<std::string>{"DISCON"});
}
#endif

}  // namespace
