// Text as a message shows it, with every character a reader cannot see
// spelled out by name, so that a tab, a carriage return, a byte-order mark
// or a no-break space inside a value is plain to see:
//   control bytes  <TAB> <CR> <LF> <NUL>, any other as <0x01> ... <0x7F>
//   bytes that are not UTF-8 (stray, cut, overlong, surrogate)  <0xFF>
//   characters that print as nothing or as a plain space  <U+FEFF> <U+00A0>
// Everything else, printable UTF-8 included, stays as it is. The names use
// angle brackets rather than backslash escapes because messages carry
// Windows paths, whose backslashes must read as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ostrel::host {

namespace visible_detail {

inline std::string byte_name(unsigned char byte) {
  switch (byte) {
    case '\t': return "<TAB>";
    case '\r': return "<CR>";
    case '\n': return "<LF>";
    case '\0': return "<NUL>";
    default: {
      char text[8];
      std::snprintf(text, sizeof text, "<0x%02X>", byte);
      return text;
    }
  }
}

inline std::string code_point(std::uint32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(point));
  return text;
}

// Characters beyond ASCII that show as nothing or as a plain space.
inline bool is_invisible(std::uint32_t point) {
  return point == 0x00A0 || point == 0x00AD || point == 0x034F || point == 0x061C || point == 0x115F ||
         point == 0x1160 || point == 0x1680 || point == 0x180E || (point >= 0x2000 && point <= 0x200F) ||
         (point >= 0x2028 && point <= 0x202F) || (point >= 0x205F && point <= 0x206F) || point == 0x3000 ||
         point == 0x3164 || point == 0xFEFF || point == 0xFFA0 || (point >= 0xFFF0 && point <= 0xFFFB) ||
         (point >= 0x80 && point <= 0x9F);
}

// The length of the UTF-8 sequence starting at `at` and its code point; 0
// when the bytes there are not well-formed UTF-8.
inline std::size_t decode_utf8(const std::string &text, std::size_t at, std::uint32_t &point) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1FU, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0FU, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07U, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0U) != 0x80U) {
      return 0;
    }
    point = (point << 6) | (next & 0x3FU);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace visible_detail

// The text with its invisible characters named: a whole message, whose
// values are quoted already.
inline std::string visible_characters(const std::string &text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text[at];
      ++at;
      continue;
    }
    std::uint32_t point = 0;
    const std::size_t length = byte >= 0x80 ? visible_detail::decode_utf8(text, at, point) : 0;
    if (length == 0) {
      shown += visible_detail::byte_name(byte);
      ++at;
      continue;
    }
    if (visible_detail::is_invisible(point)) {
      shown += visible_detail::code_point(point);
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  return shown;
}

// The most bytes of one value a message quotes: a 100 MB line in an input
// makes a message of a few hundred bytes, not of 100 MB.
constexpr std::size_t kQuotedBytesAtMost = 200;

// One value from an input, in double quotes, its invisible characters named:
// "a<TAB>b" for a, tab, b. A value longer than kQuotedBytesAtMost shows its
// start (cut at a character) and its length: "1,2,3,4,..." (104857600 bytes).
inline std::string visible(const std::string &text) {
  if (text.size() <= kQuotedBytesAtMost) return "\"" + visible_characters(text) + "\"";
  std::size_t cut = kQuotedBytesAtMost - 80;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  return "\"" + visible_characters(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace ostrel::host
