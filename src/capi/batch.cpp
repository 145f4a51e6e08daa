// Many steps in one call: one instance over arrays of measurements, or many
// instances once each. Every step is the single step's, bit for bit; the
// floating-point environment is set once for the whole call, and every
// pointer is checked before the first step, so a refused call changes nothing.
#include <cstddef>

#include "capi/call_environment.hpp"
#include "capi/instance.hpp"
#include "capi/output_copy.hpp"

namespace {

// The arrays a batch reads and writes; `outputs` may be NULL.
struct Arrays {
  const double *rotorSpeedRpm;
  const double *windSpeedMps;
  double *pitchCommandDeg;
  double *torqueCommandNm;
  ostrel_outputs *outputs;
};

bool arrays_given(const Arrays &a) {
  return a.rotorSpeedRpm != nullptr && a.windSpeedMps != nullptr && a.pitchCommandDeg != nullptr &&
         a.torqueCommandNm != nullptr;
}

// Step k of a batch on `instance`, the results into entry k of the arrays.
void step_into(ostrel_instance &instance, const Arrays &a, size_t k) {
  const ostrel::StepResult r = ostrel::capi::step_instance(instance, a.rotorSpeedRpm[k], a.windSpeedMps[k]);
  a.pitchCommandDeg[k] = r.commands.pitchDeg;
  a.torqueCommandNm[k] = r.commands.torqueNm;
  if (a.outputs != nullptr) {
    a.outputs[k] = ostrel::capi::to_outputs(r);
  }
}

}  // namespace

extern "C" {

ostrel_status ostrel_run(ostrel_instance *instance, size_t count, const double *rotor_speed_rpm,
                         const double *wind_speed_mps, double *pitch_command_deg, double *torque_command_nm,
                         ostrel_outputs *outputs) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  const Arrays a{rotor_speed_rpm, wind_speed_mps, pitch_command_deg, torque_command_nm, outputs};
  if (count == 0) {
    return OSTREL_OK;
  }
  if (!arrays_given(a)) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  const ostrel::capi::CallEnvironment environment;
  for (size_t k = 0; k < count; ++k) {
    step_into(*instance, a, k);
  }
  return OSTREL_OK;
}

ostrel_status ostrel_step_each(ostrel_instance *const *instances, size_t count, const double *rotor_speed_rpm,
                               const double *wind_speed_mps, double *pitch_command_deg, double *torque_command_nm,
                               ostrel_outputs *outputs) {
  if (count == 0) {
    return OSTREL_OK;
  }
  const Arrays a{rotor_speed_rpm, wind_speed_mps, pitch_command_deg, torque_command_nm, outputs};
  if (instances == nullptr || !arrays_given(a)) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  for (size_t k = 0; k < count; ++k) {
    const ostrel_status status = ostrel::capi::check_instance(instances[k]);
    if (status != OSTREL_OK) {
      return status;
    }
  }
  const ostrel::capi::CallEnvironment environment;
  for (size_t k = 0; k < count; ++k) {
    step_into(*instances[k], a, k);
  }
  return OSTREL_OK;
}

}  // extern "C"
