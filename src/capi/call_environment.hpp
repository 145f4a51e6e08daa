// The one place where every computing entry point of the C API sets up the
// floating-point environment of its call: each opens a CallEnvironment for
// the call's duration. The law's bits assume the IEEE default environment
// (round to nearest, no flush-to-zero, no denormals-are-zero, exceptions
// masked); the host gets its own environment back, flags included.
#pragma once

#include "guard/floating_point_environment.hpp"

namespace ostrel {
namespace capi {

using CallEnvironment = FloatingPointEnvironmentGuard;

}  // namespace capi
}  // namespace ostrel
