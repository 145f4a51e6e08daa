// Snapshot and restore of an instance through a caller's buffer: the bytes
// of the core's state codec (ostrel/state_codec.hpp), statuses in the C API's words.
#include "capi/instance.hpp"
#include "ostrel/state_codec.hpp"

namespace {

ostrel_status to_status(ostrel::StateStatus s) {
  switch (s) {
    case ostrel::StateStatus::ok:
      return OSTREL_OK;
    case ostrel::StateStatus::bufferTooSmall:
      return OSTREL_ERROR_BUFFER_TOO_SMALL;
    case ostrel::StateStatus::notAState:
      return OSTREL_ERROR_NOT_A_SNAPSHOT;
    case ostrel::StateStatus::otherVersion:
      return OSTREL_ERROR_SNAPSHOT_VERSION;
    case ostrel::StateStatus::damaged:
      return OSTREL_ERROR_SNAPSHOT_DAMAGED;
    case ostrel::StateStatus::otherSet:
      return OSTREL_ERROR_SNAPSHOT_OTHER_SET;
  }
  return OSTREL_ERROR_SNAPSHOT_DAMAGED;
}

}  // namespace

extern "C" {

size_t ostrel_snapshot_size(void) { return ostrel::state_size(); }

ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (buffer == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  if (size < ostrel::state_size()) {
    return OSTREL_ERROR_BUFFER_TOO_SMALL;
  }
  ostrel::save_state(instance->controller, static_cast<unsigned char *>(buffer));
  return OSTREL_OK;
}

ostrel_status ostrel_restore(ostrel_instance *instance, const void *buffer, size_t size) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (buffer == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  // restoring recomputes the spline derivatives in the IEEE default environment
  return to_status(ostrel::restore_state(instance->controller, static_cast<const unsigned char *>(buffer), size));
}

}  // extern "C"
