// The built-in set and the fingerprint of any set.
#include "ostrel/parameter_set.hpp"

#include "parameters/builtin_set.hpp"
#include "parameters/canonical_fingerprint.hpp"
#include "parameters/fingerprint_text.hpp"

namespace ostrel {

// Hands out a reference to one shared constant set; copy it before changing a value.
const ParameterSet &builtin_parameters() noexcept { return parameters::kBuiltinSet; }

uint64_t fingerprint(const ParameterSet &set) noexcept { return parameters::canonical_fingerprint(set); }

FingerprintText fingerprint_text(uint64_t fingerprint) noexcept {
  FingerprintText t{};
  parameters::write_hex_digits(fingerprint, t.digits);
  // The terminator goes right after the hex digits, so `digits` must hold at least
  // kFingerprintDigits + 1 characters.
  t.digits[parameters::kFingerprintDigits] = '\0';
  return t;
}

}  // namespace ostrel
