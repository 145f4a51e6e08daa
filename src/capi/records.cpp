// Copies of an instance's three records, as a snapshot holds them: a binding
// reads the state through this call instead of taking a snapshot's bytes apart.
#include <cstring>

#include "capi/instance.hpp"
#include "ostrel/state_codec.hpp"
#include "state/state_layout.hpp"

extern "C" {

ostrel_status ostrel_read_records(const ostrel_instance *instance, void *inputs, void *outputs, void *states) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  // the codec's payload: the records with every work-record address zeroed
  unsigned char bytes[ostrel::state::offsets_of(ostrel::state::kFormat).total];
  ostrel::save_state(instance->controller, bytes);
  ostrel::state::Payload payload;
  std::memcpy(&payload, bytes + ostrel::state::offsets_of(ostrel::state::kFormat).payload, sizeof payload);
  if (inputs != nullptr) {
    std::memcpy(inputs, &payload.inputs, sizeof payload.inputs);
  }
  if (outputs != nullptr) {
    std::memcpy(outputs, &payload.outputs, sizeof payload.outputs);
  }
  if (states != nullptr) {
    std::memcpy(states, &payload.states, sizeof payload.states);
  }
  return OSTREL_OK;
}

}  // extern "C"
