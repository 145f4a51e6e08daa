// Parameter-set handles the library owns, and the fingerprints of sets and
// instances. (Reading a set from text is parameter_loading.cpp's.)
#include "capi/instance.hpp"
#include "capi/parameter_handle.hpp"
#include "parameters/builtin_set.hpp"

namespace {

constexpr ostrel_parameters kBuiltin{ostrel::parameters::kBuiltinSet};

}  // namespace

extern "C" {

const ostrel_parameters *ostrel_parameters_builtin(void) { return &kBuiltin; }

uint64_t ostrel_parameters_fingerprint(const ostrel_parameters *set) {
  return set == nullptr ? 0U : ostrel::fingerprint(set->set);
}

ostrel_status ostrel_fingerprint(const ostrel_instance *instance, uint64_t *out) {
  const ostrel_status status = ostrel::capi::check_instance(instance);
  if (status != OSTREL_OK) {
    return status;
  }
  if (out == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  *out = instance->controller.fingerprint();
  return OSTREL_OK;
}

}  // extern "C"
