// The library's binary face: exactly the exported names, records at their
// load-time contents in a freshly loaded copy, the parameter record in
// read-only memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/bits.hpp"
#include "support/dynamic_symbols.hpp"
#include "support/loaded_library.hpp"

namespace {

const std::set<std::string> kExported = {
    "Ostrel_initialize", "Ostrel_step",  "Ostrel_terminate",   "Ostrel_U",    "Ostrel_Y",
    "Ostrel_DW",         "Ostrel_ConstP", "Ostrel_M",          "Ostrel_M_",   "binsearch_u32d_prevIdx",
    "plook_bincp",       "plook_u32d_binckpa", "look1_pbinlcpw", "rt_Spline2Derivd", "look_SplNBinCSd",
    "intrp_NSpld"};

// The permissions of the mapping that holds an address, from /proc/self/maps.
std::string mapping_permissions(const void *address) {
  const auto target = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long begin = 0, end = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %7s", &begin, &end, perms) == 3 && target >= begin && target < end) {
      return perms;
    }
  }
  return "";
}

template <typename Record>
bool all_zero_bytes(const Record &r) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(&r);
  for (std::size_t i = 0; i < sizeof r; ++i) {
    if (bytes[i] != 0U) {
      return false;
    }
  }
  return true;
}

TEST(ExportedSymbols, AreExactlyTheControllerInterface) {
  EXPECT_EQ(defined_dynamic_symbols(OSTREL_LIBRARY_PATH), kExported);
}

TEST(ExportedSymbols, AreFoundByName) {
  LoadedLibrary lib;
  for (const auto &name : kExported) {
    EXPECT_NE(lib.symbol(name.c_str()), nullptr) << name;
  }
}

TEST(LoadTime, WritableRecordsAreAllZeroAndModelPointerNamesTheModelRecord) {
  LoadedLibrary lib;
  EXPECT_TRUE(all_zero_bytes(*lib.u));
  EXPECT_TRUE(all_zero_bytes(*lib.y));
  EXPECT_TRUE(all_zero_bytes(*lib.dw));
  EXPECT_TRUE(all_zero_bytes(*lib.modelRecord));
  EXPECT_EQ(*lib.modelPointer, lib.modelRecord);
}

TEST(LoadTime, EachLoadedCopyIsItsOwnController) {
  LoadedLibrary first;
  first.initialize();
  first.u->RotorSpeed = 5.0;
  first.u->WindSpeed = 10.0;
  first.step();

  LoadedLibrary second;
  EXPECT_TRUE(all_zero_bytes(*second.dw)) << "a second copy must start from its own load-time contents";
  EXPECT_NE(first.dw, second.dw);
  EXPECT_BITS(first.y->TorqueCmd, 1515000.0);
}

TEST(ReadOnlyStorage, ParameterRecordAndModelPointerAreNotWritable) {
  LoadedLibrary lib;
  const std::string paramPerms = mapping_permissions(lib.constP);
  ASSERT_FALSE(paramPerms.empty());
  EXPECT_EQ(paramPerms[1], '-') << "Ostrel_ConstP lies in a mapping with permissions " << paramPerms;
  const std::string pointerPerms = mapping_permissions(lib.modelPointer);
  ASSERT_FALSE(pointerPerms.empty());
  EXPECT_EQ(pointerPerms[1], '-') << "Ostrel_M lies in a mapping with permissions " << pointerPerms;
  EXPECT_EQ(mapping_permissions(lib.dw)[1], 'w');
}

TEST(LoadTime, ParameterRecordOfALoadedCopyHoldsTheTuning) {
  LoadedLibrary lib;
  EXPECT_EQ(std::memcmp(lib.constP, &Ostrel_ConstP, sizeof(Ostrel_Parameters)), 0);
}

TEST(EntryPoints, StepBeforeAnyInitializationInitializesFirst) {
  LoadedLibrary guarded;
  guarded.u->RotorSpeed = 5.0;
  guarded.u->WindSpeed = 10.0;
  guarded.step();  // no initialization: must not crash

  LoadedLibrary proper;
  proper.initialize();
  proper.u->RotorSpeed = 5.0;
  proper.u->WindSpeed = 10.0;
  proper.step();

  EXPECT_EQ(std::memcmp(guarded.y, proper.y, sizeof(Ostrel_Outputs)), 0);
  // the spline records point into each copy's own state, so compare the reals
  EXPECT_BITS(guarded.dw->TorqueRate_state, proper.dw->TorqueRate_state);
  EXPECT_BITS(guarded.dw->WindFilter_state, proper.dw->WindFilter_state);
  EXPECT_BITS(guarded.dw->PitchErrorPrev, proper.dw->PitchErrorPrev);
  EXPECT_EQ(guarded.dw->MinPitch_tableWork.Table, guarded.constP->MinPitch_table);
}

}  // namespace
