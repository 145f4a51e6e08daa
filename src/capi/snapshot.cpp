// Snapshot and restore of an instance through a caller's buffer.
#include "capi/call_environment.hpp"
#include "capi/instance.hpp"
#include "capi/snapshot_format.hpp"

extern "C" {

size_t ostrel_snapshot_size(void) { return ostrel::capi::kSnapshotBytes; }

ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (buffer == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  if (size < ostrel::capi::kSnapshotBytes) {
    return OSTREL_ERROR_BUFFER_TOO_SMALL;
  }
  ostrel::capi::write_snapshot(instance->controller.snapshot(), static_cast<unsigned char *>(buffer));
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
  ostrel::Snapshot s;
  const ostrel_status read = ostrel::capi::read_snapshot(static_cast<const unsigned char *>(buffer), size, s);
  if (read != OSTREL_OK) {
    return read;
  }
  const ostrel::capi::CallEnvironment environment;  // restore recomputes the spline derivatives
  instance->controller.restore(s);
  return OSTREL_OK;
}

}  // extern "C"
