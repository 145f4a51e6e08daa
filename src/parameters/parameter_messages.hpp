// The reader's messages: one line, "SOURCE:LINE: KEY: what is wrong", with
// at most about 200 bytes of the input quoted and every invisible character
// named, so that a message stays readable whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toml_document.hpp"

namespace ostrel {
namespace parameter_messages {

// The largest text or file taken as a parameter set (the built-in one is ~20 KiB).
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

// "SOURCE:LINE: KEY: WHAT"
std::string located(std::string_view source, uint32_t line, std::string_view key, std::string_view what);
// "SOURCE: WHAT", for what concerns the file as a whole.
std::string unlocated(std::string_view source, std::string_view what);
// "SOURCE:LINE:COLUMN: DESCRIPTION" for text that is not TOML.
std::string syntax(std::string_view source, uint32_t line, uint32_t column, std::string_view description);

// A key taken from the input, cut to 64 bytes, invisible characters named.
std::string quoted_key(std::string_view key);
// "a string", "an integer", ... for "must be a float, not an integer".
const char *type_name(const toml::node &node);
// A value as the shortest decimal that reads back to it.
std::string number(double value);

}  // namespace parameter_messages
}  // namespace ostrel
