// The built-in set's fingerprint as text in the library file, found by
// searching the file for "ostrel-parameter-set-fingerprint=": kept by the
// linker though nothing reads it, in read-only storage, never exported.
#include "parameters/builtin_fingerprint.hpp"
#include "parameters/fingerprint_text.hpp"

namespace {

__attribute__((used)) constexpr ostrel::parameters::Marker kBuiltinMarker =
    ostrel::parameters::make_marker(ostrel::parameters::kBuiltinFingerprint);

}  // namespace
