/*
 * Puts the prefix before the text's visible form and copies what fits, always ending with a null.
 * The capacity must be at least 1, or the subtraction below would wrap around.
 */
#include "message.hpp"

#include <cstring>

#include "hosts/common/visible_text.hpp"

namespace ostrel::discon {

namespace {
bool continues_utf8_character(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }
}  // namespace

void write_text_message(char *buffer, std::size_t capacity, const std::string &text) {
  const std::string message = "Ostrel: " + ostrel::host::visible_characters(text);
  std::size_t length = message.size();
  if (length > capacity - 1) {
    length = capacity - 1;
    // Steps back to the start of a character. With capacity 10, "Ostrel: é" (10 bytes) is first
    // cut at 9, on the second byte of é, and then at 8, which drops é whole.
    while (length > 0 && continues_utf8_character(message[length])) {
      --length;
    }
  }
  std::memcpy(buffer, message.data(), length);
  buffer[length] = '\0';
}

}  // namespace ostrel::discon
