// The controller library loaded by path, checked before any work: it must
// export every name of the controller library and be the Ostrel controller.
#pragma once

#include <string>

#include "Ostrel.h"
#include "column_layout.hpp"
#include "support/exported_controller.hpp"
#include "support/shared_library.hpp"

namespace ostrel_replay {

class ControllerLibrary {
 public:
  // Loads the file and checks it. Throws std::runtime_error naming the file
  // when it cannot be loaded, every missing name, or what gives a stand-in away.
  // `name` is the library as the user gave it, for messages.
  ControllerLibrary(const std::string &path, const std::string &name);

  void initialize() { controller_.initialize(); }
  // Writes the measurements into the input record, runs one control period
  // and returns the output record.
  Ostrel_Outputs step(const Measurement &inputs);
  void terminate() { controller_.terminate(); }

 private:
  ostrel_tools::SharedLibrary library_;
  ostrel_tools::ExportedController controller_;
};

}  // namespace ostrel_replay
