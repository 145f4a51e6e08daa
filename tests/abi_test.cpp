// The library's binary face: exactly the names of the export list, each of its
// kind (code, writable record, read-only record), records at their load-time
// contents in a freshly loaded copy, the parameter record in read-only memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/symbol_table.hpp"
#include "tests/kit/fresh_library.hpp"
#include "tests/kit/work_records.hpp"

using ostrel::testing::expect_work_records_point_into;

using ostrel::testing::FreshLibrary;
using ostrel::testing::defined_dynamic_symbols;

namespace {

// The export list (src/abi/exports.txt): kind and name per line.
struct ExportList {
  // `all` holds each name whatever its kind; the other three sets divide the same names by kind.
  std::set<std::string> all, functions, data, readOnly;
};

// Skips empty lines and lines that start with '#', and splits the rest at whitespace. An unknown
// kind is reported as a failure together with its line, yet its name still goes into readOnly and
// reading goes on.
ExportList read_export_list() {
  ExportList list;
  std::ifstream in(OSTREL_EXPORT_LIST);
  EXPECT_TRUE(in) << OSTREL_EXPORT_LIST;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, name;
    fields >> kind >> name;
    list.all.insert(name);
    if (kind == "function") {
      list.functions.insert(name);
    } else if (kind == "data") {
      list.data.insert(name);
    } else {
      EXPECT_EQ(kind, "read-only") << line;
      list.readOnly.insert(name);
    }
  }
  return list;
}

// Read once, during static initialization, and shared by the tests below.
const ExportList kExports = read_export_list();

// The permissions of the mapping that holds an address, from /proc/self/maps.
std::string mapping_permissions(const void *address) {
  const auto target = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long begin = 0, end = 0;
    char perms[8] = {};
    // The end address is exclusive: in a mapping 1000-2000 (hexadecimal), 1fff lies inside and
    // 2000 does not. The permissions are four characters such as "r-xp", the last one telling
    // private from shared, so the tests look only at the first three or at index 1.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s", &begin, &end, perms) == 3 && target >= begin && target < end) {
      return perms;
    }
  }
  // An empty string means that no mapping read from the file holds the address.
  return "";
}

// Looks at raw bytes, padding included, so a real holding -0.0 does not pass: its sign bit is set.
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
  EXPECT_EQ(kExports.all.size(), 16U) << "three entry points, six records, seven lookup routines";
  // A name listed under two kinds counts once in `all` but twice in this sum, so the sizes would
  // differ.
  EXPECT_EQ(kExports.functions.size() + kExports.data.size() + kExports.readOnly.size(), kExports.all.size());
  // Comparing whole sets catches both a listed name that the library lacks and an exported name
  // that the list lacks.
  EXPECT_EQ(defined_dynamic_symbols(OSTREL_LIBRARY_PATH), kExports.all);
}

// Code in an executable mapping, writable records in a writable one, the
// parameter record and the model pointer in one that is neither.
TEST(ExportedSymbols, AreFoundByNameEachInStorageOfItsKind) {
  FreshLibrary lib;
  for (const auto &name : kExports.all) {
    const void *address = lib.symbol(name.c_str());
    ASSERT_NE(address, nullptr) << name;
    const std::string perms = mapping_permissions(address);
    // The four characters show that a mapping was found; the substr calls below rely on that.
    ASSERT_EQ(perms.size(), 4U) << name;
    if (kExports.functions.count(name) != 0U) {
      EXPECT_EQ(perms.substr(0, 3), "r-x") << name;
    } else if (kExports.data.count(name) != 0U) {
      EXPECT_EQ(perms.substr(0, 3), "rw-") << name;
    } else {
      EXPECT_EQ(perms.substr(0, 3), "r--") << name;
    }
  }
}

// No entry point is called here, because initialization and stepping write to these records.
TEST(LoadTime, WritableRecordsAreAllZeroAndModelPointerNamesTheModelRecord) {
  FreshLibrary lib;
  EXPECT_TRUE(all_zero_bytes(*lib.u));
  EXPECT_TRUE(all_zero_bytes(*lib.y));
  EXPECT_TRUE(all_zero_bytes(*lib.dw));
  EXPECT_TRUE(all_zero_bytes(*lib.modelRecord));
  EXPECT_EQ(*lib.modelPointer, lib.modelRecord);
}

// The first copy takes a step before the second is loaded, so storage shared between them would
// show up as nonzero bytes in second.dw. The torque check at the end shows that the first copy
// really did run.
TEST(LoadTime, EachLoadedCopyIsItsOwnController) {
  FreshLibrary first;
  first.initialize();
  first.u->RotorSpeed = 5.0;
  first.u->WindSpeed = 10.0;
  first.step();

  FreshLibrary second;
  EXPECT_TRUE(all_zero_bytes(*second.dw)) << "a second copy must start from its own load-time contents";
  EXPECT_NE(first.dw, second.dw);
  const ostrel::LawScalars &k = ostrel::builtin_parameters().scalars;
  EXPECT_BITS(first.y->TorqueCmd, k.MaxTorqueRate + k.InitialTorqueRate);
}

// Index 1 of a string such as "r--p" is the write flag. The work record is the counter-check: its
// mapping must show 'w', so the lookup is seen to tell writable memory from read-only memory.
TEST(ReadOnlyStorage, ParameterRecordAndModelPointerAreNotWritable) {
  FreshLibrary lib;
  const std::string paramPerms = mapping_permissions(lib.constP);
  ASSERT_FALSE(paramPerms.empty());
  EXPECT_EQ(paramPerms[1], '-') << "Ostrel_ConstP lies in a mapping with permissions " << paramPerms;
  const std::string pointerPerms = mapping_permissions(lib.modelPointer);
  ASSERT_FALSE(pointerPerms.empty());
  EXPECT_EQ(pointerPerms[1], '-') << "Ostrel_M lies in a mapping with permissions " << pointerPerms;
  EXPECT_EQ(mapping_permissions(lib.dw)[1], 'w');
}

// Compares the whole record byte for byte, so a difference in the last bit of one table entry is
// enough to fail.
TEST(LoadTime, ParameterRecordOfALoadedCopyHoldsTheTuning) {
  FreshLibrary lib;
  EXPECT_EQ(std::memcmp(lib.constP, &ostrel::builtin_parameters().tables, sizeof(Ostrel_Parameters)), 0)
      << "Ostrel_ConstP and the tables of the C++ controller differ";
}

TEST(EntryPoints, InitializationPointsTheWorkRecordsIntoTheExportedRecords) {
  FreshLibrary lib;
  lib.initialize();
  expect_work_records_point_into(*lib.dw, *lib.constP);
}

// Two separate copies receive the same inputs and one step, but only the second is initialized by
// the caller. Equal bits in the outputs and in the states show that the guarded step started from
// the same point.
TEST(EntryPoints, StepBeforeAnyInitializationInitializesFirst) {
  FreshLibrary guarded;
  guarded.u->RotorSpeed = 5.0;
  guarded.u->WindSpeed = 10.0;
  guarded.step();  // no initialization: must not crash

  FreshLibrary proper;
  proper.initialize();
  proper.u->RotorSpeed = 5.0;
  proper.u->WindSpeed = 10.0;
  proper.step();

  EXPECT_EQ(std::memcmp(guarded.y, proper.y, sizeof(Ostrel_Outputs)), 0);
  // the spline records point into each copy's own state, so compare the reals
  EXPECT_BITS(guarded.dw->TorqueRate_state, proper.dw->TorqueRate_state);
  EXPECT_BITS(guarded.dw->WindFilter_state, proper.dw->WindFilter_state);
  EXPECT_BITS(guarded.dw->PitchErrorPrev, proper.dw->PitchErrorPrev);
  // A pointer left at its load-time null would fail here, as would one leading into the other
  // copy's parameters.
  EXPECT_EQ(guarded.dw->MinPitch_tableWork.Table, guarded.constP->MinPitch_table);
}

}  // namespace
