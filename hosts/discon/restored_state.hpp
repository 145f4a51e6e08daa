// What a controller restored from a checkpoint may hold: the states of a
// running controller. A file that passes its checksum may still have been
// edited (and sealed again); its demands would go to the turbine as they
// are, so a value no running controller holds is refused.
#pragma once

#include <string>

#include "ostrel/controller.hpp"
#include "saved_fields.hpp"

namespace ostrel_discon {

// Empty when every real field is finite and the commands and the torque
// loop's states lie within the law's limits; else what is wrong, naming the
// field and its value.
std::string restored_state_error(const ostrel::Snapshot &s, SplineData splineData);

}  // namespace ostrel_discon
