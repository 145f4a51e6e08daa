// Initialization, step and reset of an instance: the C++ controller's (and
// its supervisor's), with the step's result copied into the caller's plain record.
#include "capi/call_environment.hpp"
#include "capi/instance.hpp"
#include "capi/output_copy.hpp"

extern "C" {

ostrel_status ostrel_initialize(ostrel_instance *instance) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  instance->controller.initialize();  // in the IEEE default environment, as every controller call
  return OSTREL_OK;
}

ostrel_status ostrel_step(ostrel_instance *instance, const ostrel_inputs *inputs, ostrel_outputs *outputs) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (inputs == nullptr || outputs == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  const ostrel::capi::CallEnvironment environment;
  *outputs =
      ostrel::capi::to_outputs(ostrel::capi::step_instance(*instance, inputs->rotor_speed_rpm, inputs->wind_speed_mps));
  return OSTREL_OK;
}

ostrel_status ostrel_reset(ostrel_instance *instance) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  // a reset ends the run: a tripped supervisor is back to running, and stays on
  instance->controller.reset();
  instance->supervisor.reset();
  return OSTREL_OK;
}

}  // extern "C"
