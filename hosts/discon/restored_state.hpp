// What a controller restored from a checkpoint may hold: the states of a
// running controller. A file that passes its checksum may still have been
// edited (and sealed again); its demands would go to the turbine as they
// are, so a value no running controller holds is refused.
#pragma once

#include <string>

#include "ostrel/controller.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/supervisor.hpp"
#include "saved_fields.hpp"

namespace ostrel::discon {

// Empty when every real field is finite and the commands and the torque
// loop's states lie within the limits of the law on `set` (the set of the
// controller it restores into); else what is wrong, naming the field and its
// value.
std::string restored_state_error(const ostrel::Snapshot &s, SplineData splineData, const ostrel::ParameterSet &set);

// Empty when the supervisor's last demands, which a restart writes to the
// turbine as they are, lie between the law's lowest pitch and feather and
// between no torque (or the law's least) and its ceiling; else what is wrong.
std::string restored_demands_error(const ostrel::SupervisorState &s, const ostrel::ParameterSet &set);

}  // namespace ostrel::discon
