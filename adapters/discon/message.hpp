// The message the host shows: "Ostrel: " and the text, null-terminated and cut
// to the host's buffer (record 49 gives its size, terminating null included).
#pragma once

#include <string>

namespace ostrel_discon {

// Writes the message, or an empty string for an empty text. Writes nothing
// when the size record is not a size of at least one byte. A cut never splits
// a UTF-8 character.
void write_message(char *buffer, float capacityRecord, const std::string &text);

}  // namespace ostrel_discon
