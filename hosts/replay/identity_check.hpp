// Whether a loaded library is the Ostrel controller and not a stand-in that
// exports the same names: its constant parameter record must be the control
// law's, byte for byte, and a probe run through it must give, bit for bit,
// what the control law linked into this tool gives. The probe leaves the
// library's records as they were loaded.
#pragma once

#include <string>

#include "support/exported_controller.hpp"

namespace ostrel_replay {

// Throws std::runtime_error naming `path` and the first difference.
void check_is_ostrel(const ostrel_tools::ExportedController &controller, const std::string &path);

}  // namespace ostrel_replay
