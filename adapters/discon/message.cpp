/*
 * Prefixes the message text and fits it into the host's buffer with its terminating null.
 */
#include "message.hpp"

#include <cstring>

namespace ostrel_discon {

namespace {
constexpr float kLargestBuffer = 1048576.0f;  // a size record beyond this is no buffer size

bool continues_utf8_character(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }
}  // namespace

void write_message(char *buffer, float capacityRecord, const std::string &text) {
  // The negated comparison also turns away NaN, which must not reach the cast below.
  if (buffer == nullptr || !(capacityRecord >= 1.0f) || capacityRecord > kLargestBuffer) {
    return;
  }
  const std::size_t capacity = static_cast<std::size_t>(capacityRecord);
  const std::string message = text.empty() ? text : "Ostrel: " + text;
  std::size_t length = message.size();
  if (length > capacity - 1) {
    length = capacity - 1;
    // message[length] is the first byte dropped. If it continues a character, the cut falls inside
    // that character, so back up to its lead byte and drop it whole.
    while (length > 0 && continues_utf8_character(message[length])) {
      --length;
    }
  }
  std::memcpy(buffer, message.data(), length);
  buffer[length] = '\0';
}

}  // namespace ostrel_discon
