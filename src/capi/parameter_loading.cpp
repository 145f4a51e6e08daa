// TEMPORARY stand-in until the parameter-file reader lands in this file:
// reading and parsing refuse every input, so that the instance library
// exports every function its header declares. Replace this whole file.
#include <cstdio>

#include "capi/parameter_handle.hpp"
#include "ostrel/ostrel.h"

namespace {

ostrel_parameters *refuse(char *error, size_t errorSize) {
  if (error != nullptr && errorSize > 0U) {
    std::snprintf(error, errorSize, "%s", "this build reads no parameter files");
  }
  return nullptr;
}

}  // namespace

extern "C" {

ostrel_parameters *ostrel_parameters_read(const char *, char *error, size_t error_size) {
  return refuse(error, error_size);
}

ostrel_parameters *ostrel_parameters_parse(const char *, size_t, char *error, size_t error_size) {
  return refuse(error, error_size);
}

void ostrel_parameters_free(ostrel_parameters *) {}

}  // extern "C"
