// The opaque instance behind the C API: one ostrel::Controller, its
// supervisor (watching only once ostrel_supervise was called), and a tag that
// tells a live instance from memory that holds none.
#pragma once

#include <cstdint>

#include "ostrel/controller.hpp"
#include "ostrel/supervisor.hpp"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace capi {

// Tags of a live instance; any other value (an ended one holds 0) is refused.
constexpr uint64_t kCreatedTag = 0x4f7374726c486561ULL;  // from ostrel_create: the library frees it
constexpr uint64_t kPlacedTag = 0x4f7374726c506c61ULL;   // from ostrel_place: the caller owns the memory

}  // namespace capi
}  // namespace ostrel

struct ostrel_instance {
  uint64_t tag;
  ostrel::Controller controller;
  uint32_t supervised;  // 1 once ostrel_supervise was called, or a supervised snapshot restored
  ostrel::Supervisor supervisor;  // on the default limits of the controller's set
};

namespace ostrel {
namespace capi {

inline bool is_live(const ostrel_instance *instance) {
  return instance->tag == kCreatedTag || instance->tag == kPlacedTag;
}

// OSTREL_OK when the pointer is a live instance.
inline ostrel_status check_instance(const ostrel_instance *instance) {
  if (instance == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  return is_live(instance) ? OSTREL_OK : OSTREL_ERROR_NOT_AN_INSTANCE;
}

// One step of an instance on these measurements. Unsupervised: the law's
// step. Supervised: the law steps on the measurements (one that is not finite
// replaced by the last finite one), and the commands returned are the
// supervisor's demands, the law's own while nothing trips. The instance has
// no measured pitch: the stuck-actuator trip never fires here.
inline StepResult step_instance(ostrel_instance &instance, double rotorSpeedRpm, double windSpeedMps) {
  if (instance.supervised == 0U) {
    return instance.controller.step_unguarded(rotorSpeedRpm, windSpeedMps);
  }
  Supervisor &s = instance.supervisor;
  StepResult r =
      instance.controller.step_unguarded(s.rotor_speed_for_law(rotorSpeedRpm), s.wind_speed_for_law(windSpeedMps));
  r.commands = s.supervise({rotorSpeedRpm, windSpeedMps, 0.0, false}, r.commands);
  return r;
}

}  // namespace capi
}  // namespace ostrel
