// Snapshot and restore of an instance through a caller's buffer: the bytes
// of the core's state codec (ostrel/state_codec.hpp) followed by the
// supervisor's record (capi/supervisor_record.hpp), statuses in the C API's
// words. A buffer of exactly the codec's bytes is a snapshot an unsupervised
// instance of API version 2 wrote, and restores as unsupervised.
#include "capi/instance.hpp"
#include "capi/supervisor_record.hpp"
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

size_t ostrel_snapshot_size(void) { return ostrel::state_size() + ostrel::capi::kSupervisorRecordBytes; }

ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (buffer == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  if (size < ostrel_snapshot_size()) {
    return OSTREL_ERROR_BUFFER_TOO_SMALL;
  }
  unsigned char *bytes = static_cast<unsigned char *>(buffer);
  ostrel::save_state(instance->controller, bytes);
  if (instance->supervised != 0U) {
    ostrel::capi::write_supervisor_record(instance->supervisor.state(), bytes, ostrel::state_size());
  } else {
    ostrel::capi::write_no_supervisor_record(bytes, ostrel::state_size());
  }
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
  const unsigned char *bytes = static_cast<const unsigned char *>(buffer);
  ostrel::capi::SupervisorRecord record = ostrel::capi::SupervisorRecord::none;
  ostrel::SupervisorState supervisor{};
  if (size >= ostrel_snapshot_size()) {
    record = ostrel::capi::read_supervisor_record(bytes, ostrel::state_size(), supervisor);
  } else if (size > ostrel::state_size()) {
    return OSTREL_ERROR_BUFFER_TOO_SMALL;  // cut inside the supervisor's record
  }
  if (record == ostrel::capi::SupervisorRecord::damaged) {
    return OSTREL_ERROR_SNAPSHOT_DAMAGED;
  }
  // restoring recomputes the spline derivatives in the IEEE default environment
  const ostrel_status restored = to_status(ostrel::restore_state(instance->controller, bytes, size));
  if (restored != OSTREL_OK) {
    return restored;
  }
  instance->supervised = record == ostrel::capi::SupervisorRecord::supervised ? 1U : 0U;
  instance->supervisor.restore(supervisor);  // the record's state, or a running one when none
  return OSTREL_OK;
}

}  // extern "C"
