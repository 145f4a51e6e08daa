// The controller as a host sees it in the exported library: its entry points
// and records, however the host found them (by name in a loaded library, or
// bound by the linker).
#pragma once

#include <string>
#include <vector>

#include "Ostrel.h"
#include "hosts/common/library_handle.hpp"

namespace ostrel::host {

// Every name the library exports: entry points, records and lookup routines.
inline const std::vector<std::string> &exported_names() {
  static const std::vector<std::string> names = {
      "Ostrel_initialize",      "Ostrel_step",   "Ostrel_terminate",   "Ostrel_U",
      "Ostrel_Y",               "Ostrel_DW",     "Ostrel_ConstP",      "Ostrel_M",
      "Ostrel_M_",              "binsearch_u32d_prevIdx", "plook_bincp", "plook_u32d_binckpa",
      "look1_pbinlcpw",         "rt_Spline2Derivd",       "look_SplNBinCSd", "intrp_NSpld"};
  return names;
}

struct BoundExports {
  void (*initialize)() = nullptr;
  void (*step)() = nullptr;
  void (*terminate)() = nullptr;
  Ostrel_Inputs *u = nullptr;
  Ostrel_Outputs *y = nullptr;
  Ostrel_States *dw = nullptr;
  const Ostrel_Parameters *constP = nullptr;
  Ostrel_ModelRecord *modelRecord = nullptr;
  Ostrel_ModelRecord *const *modelPointer = nullptr;
};

// The exported names a library lacks, joined by ", "; empty when it has all.
inline std::string missing_exports(const LibraryHandle &library) {
  std::string missing;
  for (const std::string &name : exported_names()) {
    if (library.find(name.c_str()) == nullptr) {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  return missing;
}

// The controller in a loaded library; throws naming the first missing symbol.
inline BoundExports bind_exports(const LibraryHandle &library) {
  BoundExports c;
  c.initialize = library.function<void (*)()>("Ostrel_initialize");
  c.step = library.function<void (*)()>("Ostrel_step");
  c.terminate = library.function<void (*)()>("Ostrel_terminate");
  c.u = library.record<Ostrel_Inputs>("Ostrel_U");
  c.y = library.record<Ostrel_Outputs>("Ostrel_Y");
  c.dw = library.record<Ostrel_States>("Ostrel_DW");
  c.constP = library.record<const Ostrel_Parameters>("Ostrel_ConstP");
  c.modelRecord = library.record<Ostrel_ModelRecord>("Ostrel_M_");
  c.modelPointer = library.record<Ostrel_ModelRecord *const>("Ostrel_M");
  return c;
}

}  // namespace ostrel::host
