// The built-in set's fingerprint, known when the library is compiled.
#pragma once

#include <cstdint>

#include "parameters/builtin_set.hpp"
#include "parameters/canonical_fingerprint.hpp"

namespace ostrel {
namespace parameters {

inline constexpr uint64_t kBuiltinFingerprint = canonical_fingerprint(kBuiltinSet);

}  // namespace parameters
}  // namespace ostrel
