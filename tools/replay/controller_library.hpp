// The controller library loaded by path, checked before any work: every
// entry point and record the replay uses must be exported.
#pragma once

#include <string>
#include <vector>

#include "Ostrel.h"
#include "column_layout.hpp"
#include "common/shared_library.hpp"

namespace ostrel_replay {

// The exported names the replay uses.
const std::vector<std::string> &required_symbols();

class ControllerLibrary {
 public:
  // Loads the file and checks its symbols. Throws std::runtime_error naming
  // the file when it cannot be loaded, and every missing symbol by name.
  explicit ControllerLibrary(const std::string &path);

  void initialize() { initialize_(); }
  // Writes the measurements into the input record, runs one control period
  // and returns the output record.
  Ostrel_Outputs step(const Measurement &inputs);
  void terminate() { terminate_(); }

 private:
  ostrel_tools::SharedLibrary library_;
  void (*initialize_)() = nullptr;
  void (*step_)() = nullptr;
  void (*terminate_)() = nullptr;
  Ostrel_Inputs *inputs_ = nullptr;
  const Ostrel_Outputs *outputs_ = nullptr;
};

}  // namespace ostrel_replay
