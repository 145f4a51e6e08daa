// The message the host shows: "Ostrel: " and the text, null-terminated and cut
// to the host's buffer (record 49 gives its size, terminating null included).
#pragma once

#include <cstddef>
#include <string>

namespace ostrel::discon {

// The message of a non-empty text into a buffer of `capacity` bytes (at least one).
void write_text_message(char *buffer, std::size_t capacity, const std::string &text);

constexpr float kLargestMessageBuffer = 1048576.0f;  // a size record beyond this is no buffer size

// Writes the message, or an empty string for an empty text; invisible
// characters in it are shown by name. Writes nothing when the size record is
// not a size of at least one byte. A cut never splits a UTF-8 character.
// Inline: a call that succeeds only ends the buffer at its start.
inline void write_message(char *buffer, float capacityRecord, const std::string &text) {
  if (buffer == nullptr || !(capacityRecord >= 1.0f) || capacityRecord > kLargestMessageBuffer) {
    return;
  }
  if (text.empty()) {
    buffer[0] = '\0';  // success: no message
    return;
  }
  write_text_message(buffer, static_cast<std::size_t>(capacityRecord), text);
}

}  // namespace ostrel::discon
