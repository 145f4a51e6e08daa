// The exported controller library, loaded once per fuzzing process. Each fuzz
// input starts it from its load-time contents: the writable records are
// all-zero bits at load, so clearing them gives a freshly loaded controller
// without loading the file again.
#pragma once

#include <cstring>
#include <string>

#include "../tools/common/shared_library.hpp"
#include "Ostrel.h"

namespace fuzz {

class ExportedLibrary {
 public:
  explicit ExportedLibrary(const std::string &path)
      : library_(path),
        initialize(library_.function<void (*)()>("Ostrel_initialize")),
        step(library_.function<void (*)()>("Ostrel_step")),
        terminate(library_.function<void (*)()>("Ostrel_terminate")),
        u(library_.record<Ostrel_Inputs>("Ostrel_U")),
        y(library_.record<Ostrel_Outputs>("Ostrel_Y")),
        dw(library_.record<Ostrel_States>("Ostrel_DW")),
        modelRecord(library_.record<Ostrel_ModelRecord>("Ostrel_M_")),
        modelPointer(library_.record<Ostrel_ModelRecord *const>("Ostrel_M")) {}

  void reset_to_load_time() {
    std::memset(u, 0, sizeof *u);
    std::memset(y, 0, sizeof *y);
    std::memset(dw, 0, sizeof *dw);
  }

 private:
  ostrel_tools::SharedLibrary library_;

 public:
  void (*const initialize)();
  void (*const step)();
  void (*const terminate)();
  Ostrel_Inputs *const u;
  Ostrel_Outputs *const y;
  Ostrel_States *const dw;
  Ostrel_ModelRecord *const modelRecord;
  Ostrel_ModelRecord *const *const modelPointer;
};

}  // namespace fuzz
