// write_parameter_set: the set as a TOML file of the layout's keys, each
// number the shortest decimal that reads back to its binary64.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "ostrel/parameter_file.hpp"
#include "parameter_layout.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel {
namespace {

using parameter_layout::Curve;
using parameter_layout::Section;
using parameter_layout::TableKey;

constexpr std::size_t kValuesPerLine = 4;

// Shortest round-trip decimal (-0.0 stays "-0.0"); a whole number gets ".0"
// so that the file says float where the value is one. Non-finite values are
// written as TOML's inf and nan, which the reader refuses by name.
std::string number_text(double value) {
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  std::string written(text, result.ptr);
  if (written.find_first_of(".eni") == std::string::npos) {
    written += ".0";
  }
  return written;
}

// A TOML basic string: quotes, backslashes and control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD.
std::string basic_string(std::string_view text) {
  const std::string bytes(text);
  std::string quoted = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += bytes[at++];
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 0x0F];
      ++at;
    } else if (byte < 0x80) {
      quoted += bytes[at++];
    } else {
      std::uint32_t point = 0;
      const std::size_t length = ostrel::host::visible_detail::decode_utf8(bytes, at, point);
      if (length == 0) {
        quoted += "\xEF\xBF\xBD";
        ++at;
      } else {
        quoted.append(bytes, at, length);
        at += length;
      }
    }
  }
  return quoted + "\"";
}

void write_scalar(std::string &out, const char *name, double value, const char *unit) {
  out += name;
  out += " = ";
  out += number_text(value);
  if (*unit != '\0') {
    out += "  # ";
    out += unit;
  }
  out += '\n';
}

void write_table(std::string &out, const TableKey &key, const double *values, uint32_t points) {
  out += "# ";
  out += key.unit;
  out += '\n';
  out += key.name;
  out += " = [";
  for (uint32_t i = 0; i < points; ++i) {
    out += i % kValuesPerLine == 0 ? "\n  " : " ";
    out += number_text(values[i]);
    out += ',';
  }
  out += "\n]\n";
}

void write_curve(std::string &out, const Curve &curve, const ParameterSet &set) {
  const uint32_t points = curve.points(set);
  if (curve.optional && points == 0U) {
    return;
  }
  // The accessors hand out the tables of a set to fill; here they are only read.
  ParameterSet &readable = const_cast<ParameterSet &>(set);
  write_table(out, curve.breakpoints, curve.breakpoints.values(readable), points);
  for (std::size_t t = 0; t < curve.tableCount; ++t) {
    write_table(out, curve.tables[t], curve.tables[t].values(readable), points);
  }
}

void write_section(std::string &out, const Section &section, const ParameterSet &set) {
  out += "\n[";
  out += section.name;
  out += "]\n";
  if (section.hasStrongWindRule) {
    out += parameter_layout::kStrongWindRuleKey;
    out += set.scalars.StrongWindRule ? " = true" : " = false";
    out += "  # true: a filtered wind above StrongWind holds both torque limits at the ceiling\n";
  }
  for (std::size_t k = 0; k < section.scalarCount; ++k) {
    const parameter_layout::ScalarKey &key = section.scalars[k];
    write_scalar(out, key.name, set.scalars.*key.member, key.unit);
  }
  for (std::size_t c = 0; c < section.curveCount; ++c) {
    write_curve(out, section.curves[c], set);
  }
}

}  // namespace

std::string write_parameter_set(const ParameterSet &set, std::string_view description) {
  std::string out =
      "# A parameter set of the control law (docs/parameter-sets.md).\n"
      "# Rotor speeds in rpm, wind speeds in m/s, pitch in degrees, torque in N m, one step = Period.\n"
      "format = 1\n"
      "description = ";
  out += basic_string(description);
  out += '\n';
  for (std::size_t s = 0; s < parameter_layout::kSectionCount; ++s) {
    write_section(out, parameter_layout::kSections[s], set);
  }
  return out;
}

}  // namespace ostrel
