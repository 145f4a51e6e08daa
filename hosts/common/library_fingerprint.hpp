// Which parameter set a library file was built with, read from the file
// without loading it: the libraries carry the marker
// "ostrel-parameter-set-fingerprint=" followed by 16 lower-case hex digits.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace ostrel::host {

constexpr char kFingerprintMarker[] = "ostrel-parameter-set-fingerprint=";

// The fingerprint of the first marker followed by 16 hex digits, or nothing
// when the file cannot be read or holds no such marker.
inline std::optional<uint64_t> library_fingerprint(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string marker = kFingerprintMarker;
  for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1U)) {
    const std::size_t digits = at + marker.size();
    if (digits + 16U > bytes.size()) {
      break;
    }
    uint64_t value = 0;
    bool hex = true;
    for (std::size_t k = digits; k < digits + 16U && hex; ++k) {
      const char c = bytes[k];
      const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      hex = digit >= 0;
      value = (value << 4U) | static_cast<uint64_t>(digit < 0 ? 0 : digit);
    }
    if (hex) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::host
