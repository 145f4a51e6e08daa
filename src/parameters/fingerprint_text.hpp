// The fingerprint as text, 16 lower-case hex digits, and the marker a
// library file carries so that a tool can read which set it was built with
// without loading it (library_fingerprint() in hosts/common/ finds it).
#pragma once

#include <cstdint>

namespace ostrel {
namespace parameters {

constexpr char kMarkerPrefix[] = "ostrel-parameter-set-fingerprint=";
constexpr unsigned kMarkerPrefixLength = sizeof kMarkerPrefix - 1U;
constexpr unsigned kFingerprintDigits = 16U;

constexpr void write_hex_digits(uint64_t fingerprint, char *out) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned k = 0; k < kFingerprintDigits; ++k) {
    out[k] = kDigits[(fingerprint >> (4U * (kFingerprintDigits - 1U - k))) & 0xFU];
  }
}

struct Marker {
  char text[kMarkerPrefixLength + kFingerprintDigits + 1U];
};

constexpr Marker make_marker(uint64_t fingerprint) {
  Marker m{};
  for (unsigned k = 0; k < kMarkerPrefixLength; ++k) {
    m.text[k] = kMarkerPrefix[k];
  }
  write_hex_digits(fingerprint, m.text + kMarkerPrefixLength);
  m.text[kMarkerPrefixLength + kFingerprintDigits] = '\0';
  return m;
}

}  // namespace parameters
}  // namespace ostrel
