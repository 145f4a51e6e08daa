/*
 * Builds the text of error messages, and does so without failing on odd input: an unknown line, an
 * overlong key or a character split by the cut each has its own handling. The finished strings go
 * back to the caller, which decides where to report them. Text quoted from a file passes through
 * one helper that cuts it first and then makes it visible, so the byte limits count input bytes,
 * not the length of the result.
 */
#include "parameter_messages.hpp"

#include <charconv>

#include "hosts/common/visible_text.hpp"

namespace ostrel {
namespace parameter_messages {
namespace {

constexpr std::size_t kMaxKeyBytes = 64;
constexpr std::size_t kMaxDescriptionBytes = 200;

// The first `limit` bytes of a text, cut before a UTF-8 sequence that would
// not fit, with "..." when something was left out; invisible characters named.
std::string shortened(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return ostrel::host::visible_characters(std::string(text));
  }
  std::size_t end = limit;
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence. With limit 64 and a three-byte character
  // starting at byte 63, text[64] is a continuation, so end steps back to 63 and the whole
  // character is dropped.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
    --end;
  }
  return ostrel::host::visible_characters(std::string(text.substr(0, end))) + "...";
}

}  // namespace

std::string located(std::string_view source, uint32_t line, std::string_view key, std::string_view what) {
  std::string message(source);
  message += ':';
  message += std::to_string(line == 0 ? 1U : line);
  message += ": ";
  message += key;
  message += ": ";
  message += what;
  return message;
}

std::string unlocated(std::string_view source, std::string_view what) {
  return std::string(source) + ": " + std::string(what);
}

std::string syntax(std::string_view source, uint32_t line, uint32_t column, std::string_view description) {
  return std::string(source) + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": not TOML: " + shortened(description, kMaxDescriptionBytes);
}

std::string quoted_key(std::string_view key) { return shortened(key, kMaxKeyBytes); }

const char *type_name(const toml::node &node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "no value";
  }
}

std::string number(double value) {
  char text[64];
  // to_chars writes no terminator, so the string is built from the range up to result.ptr. The
  // shortest form of a binary64 fits well within 64 bytes.
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace parameter_messages
}  // namespace ostrel
