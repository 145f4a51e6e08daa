// Initialization, step and reset of an instance: the C++ controller's, with
// the step's result copied into the caller's plain record.
#include "capi/call_environment.hpp"
#include "capi/instance.hpp"

namespace {

int32_t flag(bool value) { return value ? 1 : 0; }

ostrel_outputs to_outputs(const ostrel::StepResult &r) {
  ostrel_outputs out;
  out.pitch_command_deg = r.commands.pitchDeg;
  out.torque_command_nm = r.commands.torqueNm;
  out.filtered_rotor_speed_rpm = r.signals.filteredRotorSpeedRpm;
  out.filtered_wind_speed_mps = r.signals.filteredWindSpeedMps;
  out.speed_reference_rpm = r.signals.speedReferenceRpm;
  out.pitch_error_rpm = r.signals.pitchErrorRpm;
  out.minimum_pitch_deg = r.signals.minimumPitchDeg;
  out.torque_lower_limit_nm = r.signals.torqueLowerLimitNm;
  out.torque_upper_limit_nm = r.signals.torqueUpperLimitNm;
  out.speed_setpoint_rpm = r.signals.speedSetpointRpm;
  out.torque_setpoint_nm = r.signals.torqueSetpointNm;
  out.minimum_pitch_looked_up = flag(r.signals.minimumPitchLookedUp);
  out.strong_wind = flag(r.signals.strongWind);
  out.limit_region = r.signals.limitRegion;
  out.setpoint_region = r.signals.setpointRegion;
  return out;
}

}  // namespace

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
  *outputs = to_outputs(instance->controller.step_unguarded(inputs->rotor_speed_rpm, inputs->wind_speed_mps));
  return OSTREL_OK;
}

ostrel_status ostrel_reset(ostrel_instance *instance) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  instance->controller.reset();
  return OSTREL_OK;
}

}  // extern "C"
