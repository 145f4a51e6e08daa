// The supervisor of an instance: switched on once for the instance's life,
// asked for its trip, and the trips' names.
#include "capi/instance.hpp"

extern "C" {

ostrel_status ostrel_supervise(ostrel_instance *instance) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  instance->supervised = 1U;  // a second call changes nothing
  return OSTREL_OK;
}

ostrel_status ostrel_supervisor_trip(const ostrel_instance *instance, uint32_t *trip, uint32_t *trip_step) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (trip == nullptr || trip_step == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  if (instance->supervised == 0U) {
    return OSTREL_ERROR_NOT_SUPERVISED;
  }
  *trip = static_cast<uint32_t>(instance->supervisor.trip());
  *trip_step = instance->supervisor.trip_step();
  return OSTREL_OK;
}

const char *ostrel_trip_name(uint32_t trip) {
  return trip < ostrel::kTripCodes ? ostrel::trip_name(static_cast<ostrel::Trip>(trip)) : "unknown";
}

}  // extern "C"
