// parse_parameter_set: a TOML text to a ParameterSet, or the first thing
// wrong with it as "SOURCE:LINE: KEY: what is wrong". Nothing of a bad file
// reaches the set.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "key_suggestion.hpp"
#include "ostrel/parameter_file.hpp"
#include "parameter_layout.hpp"
#include "parameter_messages.hpp"
#include "toml_document.hpp"

namespace ostrel {
namespace {

using parameter_layout::Curve;
using parameter_layout::Section;
using parameter_layout::TableKey;

constexpr int64_t kFormat = 1;

// Walks one parsed document against the layout and stops at the first failure. Each step returns
// false after recording its message through fail, and callers pass that false straight up, so
// error_ keeps the message nearest the cause. The set being filled may be half written when read
// returns false; the caller must then drop it.
class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  bool read(const toml::table &root, ParameterSet &set);
  const std::string &error() const { return error_; }

 private:
  bool fail(uint32_t line, std::string_view key, std::string_view what) {
    error_ = parameter_messages::located(source_, line, key, what);
    return false;
  }

  bool read_header(const toml::table &root);
  bool refuse_unknown_top_level(const toml::table &root);
  bool read_section(const toml::table &root, const Section &section, ParameterSet &set);
  bool refuse_unknown_keys(const toml::table &table, const Section &section);
  bool read_float(const toml::node &node, const std::string &key, double &value);
  bool read_curve(const toml::table &table, const std::string &header, const Curve &curve, ParameterSet &set);
  bool read_array(const toml::node &node, const TableKey &key, uint32_t minPoints, uint32_t maxPoints, double *values,
                  uint32_t &points);
  bool check_breakpoints(const toml::array &array, const char *name, const double *values, uint32_t points);
  bool check_limits(const ParameterSet &set);
  bool check_regions(const ParameterSet &set);

  // A view, not a copy: the text behind it must outlive the Reader.
  std::string_view source_;
  std::string error_;
  std::map<std::string, uint32_t> lines_;  // the line of each key read, for checks across keys
};

// toml++ counts lines from 1; 0 means the node carries no position.
uint32_t line_of(const toml::node &node) { return node.source().begin.line; }

std::string element_key(const char *name, uint32_t index) {
  return std::string(name) + "[" + std::to_string(index) + "]";
}

// Unknown names are refused before missing ones, so a misspelt "format" or section is reported as
// unknown, not as the absence of the right name. The limit and region checks come last because
// they compare values from a set that must already be complete.
bool Reader::read(const toml::table &root, ParameterSet &set) {
  if (!refuse_unknown_top_level(root) || !read_header(root)) {
    return false;
  }
  for (std::size_t s = 0; s < parameter_layout::kSectionCount; ++s) {
    if (!read_section(root, parameter_layout::kSections[s], set)) {
      return false;
    }
  }
  return check_limits(set) && check_regions(set);
}

bool Reader::read_header(const toml::table &root) {
  const toml::node *format = root.get("format");
  if (format == nullptr) {
    return fail(1, "format", "missing (this reader reads format = 1)");
  }
  const toml::value<int64_t> *number = format->as_integer();
  if (number == nullptr) {
    return fail(line_of(*format), "format",
                std::string("must be the integer 1, not ") + parameter_messages::type_name(*format));
  }
  if (number->get() != kFormat) {
    return fail(line_of(*format), "format",
                std::to_string(number->get()) + " is not a format this reader reads (it reads format = 1)");
  }
  // The description is optional and its text is not kept; only its type is checked.
  const toml::node *description = root.get("description");
  if (description != nullptr && !description->is_string()) {
    return fail(line_of(*description), "description",
                std::string("must be a string, not ") + parameter_messages::type_name(*description));
  }
  return true;
}

// The section a key belongs in, or nullptr for a key of no section.
const Section *home_of(std::string_view key) {
  // The returned pointer points into kSections itself, and refuse_unknown_keys relies on that to
  // compare sections by address. A linear search is enough, as it runs once or twice per key of
  // the file.
  for (std::size_t s = 0; s < parameter_layout::kSectionCount; ++s) {
    const Section &section = parameter_layout::kSections[s];
    if (section.hasStrongWindRule && key == parameter_layout::kStrongWindRuleKey) {
      return &section;
    }
    for (std::size_t k = 0; k < section.scalarCount; ++k) {
      if (key == section.scalars[k].name) {
        return &section;
      }
    }
    for (std::size_t c = 0; c < section.curveCount; ++c) {
      const Curve &curve = section.curves[c];
      if (key == curve.breakpoints.name) {
        return &section;
      }
      for (std::size_t t = 0; t < curve.tableCount; ++t) {
        if (key == curve.tables[t].name) {
          return &section;
        }
      }
    }
  }
  return nullptr;
}

bool is_section_name(std::string_view name) {
  for (std::size_t s = 0; s < parameter_layout::kSectionCount; ++s) {
    if (name == parameter_layout::kSections[s].name) {
      return true;
    }
  }
  return false;
}

// `where` is empty for the top level or starts with a space, as in " in [torque]", so it can be
// appended directly. A known key gives "belongs in [torque], not at the top"; an unknown one gives
// "unknown key", with a suggestion when closest_known_key finds one.
std::string misplaced(std::string_view key, const Section *home, std::string_view where) {
  if (home == nullptr) {
    const std::string closest = closest_known_key(key);
    return "unknown key" + std::string(where) + (closest.empty() ? "" : "; did you mean " + closest + "?");
  }
  return std::string("belongs in [") + home->name + "], not" + std::string(where.empty() ? " at the top" : where);
}

bool Reader::refuse_unknown_top_level(const toml::table &root) {
  // toml++ iterates a table in key order, not file order, so of several unknown names the one
  // reported is the first by key.
  for (auto &&[key, node] : root) {
    const std::string_view name = key.str();
    // Only the name is checked here. A section name given a plain value, such as a number, passes
    // and is refused by read_section, which can say what type it found.
    if (name == "format" || name == "description" || is_section_name(name)) {
      continue;
    }
    const uint32_t line = key.source().begin.line;
    // A table named after a known key falls through to the misplaced message, which names the
    // section the key belongs in; only a table with no such home is called an unknown section.
    if (node.is_table() && home_of(name) == nullptr) {
      return fail(line, "[" + parameter_messages::quoted_key(name) + "]", "unknown section");
    }
    return fail(line, parameter_messages::quoted_key(name), misplaced(name, home_of(name), ""));
  }
  return true;
}

bool Reader::refuse_unknown_keys(const toml::table &table, const Section &section) {
  for (auto &&[key, node] : table) {
    const std::string_view name = key.str();
    const Section *home = home_of(name);
    // Compares addresses, so `section` must be an element of kSections and not a copy. One test
    // covers both an unknown key (nullptr) and a key of another section.
    if (home != &section) {
      return fail(key.source().begin.line, parameter_messages::quoted_key(name),
                  misplaced(name, home, std::string(" in [") + section.name + "]"));
    }
  }
  return true;
}

// Unknown keys are refused before missing ones are looked for, so a misspelt key is reported where
// it stands, with its suggestion, instead of as a missing key at the section's line.
bool Reader::read_section(const toml::table &root, const Section &section, ParameterSet &set) {
  const std::string header = std::string("[") + section.name + "]";
  const toml::node *node = root.get(section.name);
  if (node == nullptr) {
    return fail(1, header, "missing section");
  }
  const toml::table *table = node->as_table();
  if (table == nullptr) {
    return fail(line_of(*node), section.name,
                "must be a section " + header + ", not " + parameter_messages::type_name(*node));
  }
  if (!refuse_unknown_keys(*table, section)) {
    return false;
  }
  // A missing key has no line of its own, so it is reported at the section's line.
  const uint32_t sectionLine = line_of(*table) == 0 ? 1 : line_of(*table);
  if (section.hasStrongWindRule) {
    const char *name = parameter_layout::kStrongWindRuleKey;
    const toml::node *rule = table->get(name);
    if (rule == nullptr) {
      return fail(sectionLine, name, "missing in " + header);
    }
    if (!rule->is_boolean()) {
      return fail(line_of(*rule), name,
                  std::string("must be true or false, not ") + parameter_messages::type_name(*rule));
    }
    set.scalars.StrongWindRule = rule->as_boolean()->get();
  }
  for (std::size_t k = 0; k < section.scalarCount; ++k) {
    const parameter_layout::ScalarKey &key = section.scalars[k];
    const toml::node *value = table->get(key.name);
    if (value == nullptr) {
      return fail(sectionLine, key.name, "missing in " + header);
    }
    // Recorded before the value is read, so that check_limits can point at this key later, when
    // only the numbers are left in the set.
    lines_[key.name] = line_of(*value);
    if (!read_float(*value, key.name, set.scalars.*key.member)) {
      return false;
    }
  }
  for (std::size_t c = 0; c < section.curveCount; ++c) {
    if (!read_curve(*table, header, section.curves[c], set)) {
      return false;
    }
  }
  return true;
}

// A float, or an integer the float type holds exactly; finite.
bool Reader::read_float(const toml::node &node, const std::string &key, double &value) {
  if (const toml::value<double> *real = node.as_floating_point()) {
    // Stored before the finiteness test below, so a refused inf or nan is already in the target;
    // parse_parameter_set discards that set.
    value = real->get();
  } else if (const toml::value<int64_t> *whole = node.as_integer()) {
    const int64_t integer = whole->get();
    // The conversion rounds when the integer needs more than 53 bits: 9007199254740993 becomes
    // 9007199254740992, the cast back differs, and the value is refused. The largest int64 rounds
    // up to 2^63 and is caught by the range test before the cast.
    const double converted = static_cast<double>(integer);
    // 2^63 is the first double above every int64; below it the cast back is defined.
    if (!(converted < 9223372036854775808.0) || static_cast<int64_t>(converted) != integer) {
      return fail(line_of(node), key, std::to_string(integer) + " has no exact binary64; write it as a float");
    }
    value = converted;
  } else {
    return fail(line_of(node), key, std::string("must be a float, not ") + parameter_messages::type_name(node));
  }
  if (!std::isfinite(value)) {
    return fail(line_of(node), key, "must be finite");
  }
  return true;
}

// The size is checked before anything is written, so `values` needs room for maxPoints doubles and
// no more. Elements go through read_float one by one, so an error names the element, as in
// "Region_table[1]".
bool Reader::read_array(const toml::node &node, const TableKey &key, uint32_t minPoints, uint32_t maxPoints,
                        double *values, uint32_t &points) {
  const toml::array *array = node.as_array();
  if (array == nullptr) {
    return fail(line_of(node), key.name,
                std::string("must be an array of floats, not ") + parameter_messages::type_name(node));
  }
  const std::size_t size = array->size();
  if (size < minPoints || size > maxPoints) {
    const std::string count = std::to_string(size) + (size == 1 ? " value" : " values");
    std::string what;
    // read_curve has already compared a table's length with its breakpoints, so this wording is
    // reached for breakpoints whose curve allows just one length.
    if (minPoints == maxPoints) {
      what = "must hold exactly " + std::to_string(minPoints) + " values, not " + std::to_string(size);
    } else if (size < minPoints) {
      what = count + ", fewer than the " + std::to_string(minPoints) + " a lookup needs";
    } else {
      what = count + ", more than the " + std::to_string(maxPoints) + " the parameter record holds";
    }
    return fail(line_of(node), key.name, what);
  }
  points = static_cast<uint32_t>(size);
  for (uint32_t i = 0; i < points; ++i) {
    if (!read_float(*array->get(i), element_key(key.name, i), values[i])) {
      return false;
    }
  }
  return true;
}

bool Reader::check_breakpoints(const toml::array &array, const char *name, const double *values, uint32_t points) {
  for (uint32_t i = 1; i < points; ++i) {
    // Equal neighbours are refused too: 3, 5, 5 fails at index 2 with "5 follows 5". NaN cannot
    // reach this test, because read_float has refused it.
    if (!(values[i] > values[i - 1])) {
      return fail(line_of(*array.get(i)), element_key(name, i),
                  "breakpoints must increase strictly: " + parameter_messages::number(values[i]) + " follows " +
                      parameter_messages::number(values[i - 1]));
    }
  }
  return true;
}

// Breakpoints are read first because their count fixes the length each table must have. The point
// count is stored only after the last table has been read.
bool Reader::read_curve(const toml::table &table, const std::string &header, const Curve &curve, ParameterSet &set) {
  const toml::node *breakpoints = table.get(curve.breakpoints.name);
  if (curve.optional) {
    // Counts how many of the curve's keys are there. None means no curve; some but not all falls
    // through, and the first absent one is reported as missing.
    std::size_t present = breakpoints != nullptr ? 1 : 0;
    for (std::size_t t = 0; t < curve.tableCount; ++t) {
      present += table.get(curve.tables[t].name) != nullptr ? 1 : 0;
    }
    if (present == 0) {
      curve.set_points(set, 0U);
      return true;
    }
  }
  const uint32_t tableLine = line_of(table) == 0 ? 1 : line_of(table);
  // The message for an optional curve names tables[0] and tables[1], so such a curve in the layout
  // must have both entries filled.
  auto missing = [&](const char *name) {
    std::string what = "missing in " + header;
    if (curve.optional) {
      what += std::string(" (") + curve.breakpoints.name + ", " + curve.tables[0].name + " and " +
              curve.tables[1].name + " come together or not at all)";
    }
    return fail(tableLine, name, what);
  };
  if (breakpoints == nullptr) {
    return missing(curve.breakpoints.name);
  }
  uint32_t points = 0;
  double *bp = curve.breakpoints.values(set);
  if (!read_array(*breakpoints, curve.breakpoints, curve.minPoints, curve.maxPoints, bp, points) ||
      !check_breakpoints(*breakpoints->as_array(), curve.breakpoints.name, bp, points)) {
    return false;
  }
  for (std::size_t t = 0; t < curve.tableCount; ++t) {
    const TableKey &key = curve.tables[t];
    const toml::node *values = table.get(key.name);
    if (values == nullptr) {
      return missing(key.name);
    }
    lines_[key.name] = line_of(*values);
    const toml::array *array = values->as_array();
    // A value that is not an array is left to read_array, which reports its type. Four values over
    // five breakpoints stop here, with a message naming the breakpoints key.
    if (array != nullptr && array->size() != points) {
      return fail(line_of(*values), key.name,
                  std::to_string(array->size()) + " values over the " + std::to_string(points) + " breakpoints of " +
                      curve.breakpoints.name);
    }
    uint32_t tablePoints = 0;
    // Passing `points` as both bounds makes the table's length equal to the breakpoints', so
    // tablePoints adds nothing and is not used further.
    if (!read_array(*values, key, points, points, key.values(set), tablePoints)) {
      return false;
    }
  }
  curve.set_points(set, points);
  return true;
}

bool Reader::check_limits(const ParameterSet &set) {
  const LawScalars &s = set.scalars;
  const double period = 0.01;
  // Compares the bits, so 0.01 and 1e-2 both pass because they parse to the same binary64, while
  // even the neighbouring double is refused.
  if (std::memcmp(&s.Period, &period, sizeof period) != 0) {
    return fail(lines_["Period"], "Period",
                "must be 0.01 s exactly (every coefficient holds for it), not " + parameter_messages::number(s.Period));
  }
  struct Order {
    const char *lower;
    double lowerValue;
    const char *upper;
    double upperValue;
    bool equalAllowed;
  };
  // Each pair is checked as lower against upper, and a failure is reported at the lower key's
  // line. Only the torque limits may be equal, which pins the torque to one value.
  const Order orders[] = {
      {"MinPitchIncrement", s.MinPitchIncrement, "MaxPitchIncrement", s.MaxPitchIncrement, false},
      {"TorqueMin", s.TorqueMin, "TorqueMax", s.TorqueMax, true},
      {"MinTorqueRate", s.MinTorqueRate, "MaxTorqueRate", s.MaxTorqueRate, false},
  };
  for (const Order &order : orders) {
    const bool inOrder =
        order.equalAllowed ? order.lowerValue <= order.upperValue : order.lowerValue < order.upperValue;
    if (!inOrder) {
      return fail(lines_[order.lower], order.lower,
                  std::string(order.equalAllowed ? "must not exceed " : "must be less than ") + order.upper + " (" +
                      parameter_messages::number(order.upperValue) + "), not " +
                      parameter_messages::number(order.lowerValue));
    }
  }
  // the rate limits let each command move both ways
  struct Sign {
    const char *key;
    double value;
    bool positive;
  };
  const Sign signs[] = {
      {"MaxPitchIncrement", s.MaxPitchIncrement, true},
      {"MinPitchIncrement", s.MinPitchIncrement, false},
      {"MaxTorqueRate", s.MaxTorqueRate, true},
      {"MinTorqueRate", s.MinTorqueRate, false},
  };
  for (const Sign &sign : signs) {
    // Zero fails for either sign. The order check alone would accept MinTorqueRate 10 with
    // MaxTorqueRate 20; here the 10 is refused, since the torque could then never fall.
    if (sign.positive ? !(sign.value > 0.0) : !(0.0 > sign.value)) {
      return fail(lines_[sign.key], sign.key,
                  std::string(sign.positive ? "must be above 0 (the command must be able to rise)"
                                            : "must be below 0 (the command must be able to fall)") +
                      ", not " + parameter_messages::number(sign.value));
    }
  }
  // lastIndex is inclusive, hence the <= in the loop. For a table of -1, 0, 2 the least value is
  // -1, so MaxPitch 0.5 passes though it lies below 2, and MaxPitch -1 is refused because equality
  // is not enough.
  double leastMinimumPitch = set.tables.MinPitch_table[0];
  for (uint32_t i = 1; i <= set.tables.MinPitch_lastIndex; ++i) {
    leastMinimumPitch =
        set.tables.MinPitch_table[i] < leastMinimumPitch ? set.tables.MinPitch_table[i] : leastMinimumPitch;
  }
  if (!(s.MaxPitch > leastMinimumPitch)) {
    return fail(lines_["MaxPitch"], "MaxPitch",
                "must be above the least value of MinPitch_table (" + parameter_messages::number(leastMinimumPitch) +
                    "), not " + parameter_messages::number(s.MaxPitch));
  }
  return true;
}

// The law reads Region_table's entries as the region numbers 1, 2, 3.
bool Reader::check_regions(const ParameterSet &set) {
  // Entries 1, 3, 2 fail at Region_table[1] with "must be 2 ..., not 3". The bits are compared, so
  // each entry must be the exact whole number; an integer in the file passes, as read_float has
  // converted it. The line given is that of the key, not of the element.
  for (uint32_t i = 0; i < kRegionPoints; ++i) {
    const double region = static_cast<double>(i + 1U);
    if (std::memcmp(&set.tables.Region_table[i], &region, sizeof region) != 0) {
      return fail(lines_["Region_table"], element_key("Region_table", i),
                  "must be " + std::to_string(i + 1U) + " (the entries are the regions 1, 2, 3 in order), not " +
                      parameter_messages::number(set.tables.Region_table[i]));
    }
  }
  return true;
}

// The fields no key sets.
void set_fixed_fields(ParameterSet &set) {
  // The set starts zeroed and no layout key reaches these fields, so without this call the
  // dimension constant and the first count would stay 0.
  set.tables.Spline_dimConst = 1U;
  set.tables.Spline_elementCounts[0] = 1U;
  set.tables.Spline_elementCounts[1] = 0U;
}

}  // namespace

bool parse_parameter_set(std::string_view text, std::string_view source, ParameterSet &set, std::string &error) {
  // Checked before parsing, so the size of the text bounds the parser's work, also for callers
  // that pass text directly and not through a file.
  if (text.size() > parameter_messages::kMaxFileBytes) {
    error = parameter_messages::unlocated(
        source, std::to_string(text.size()) + " bytes, more than the 1 MiB a parameter set may have");
    return false;
  }
  toml::parse_result parsed = toml::parse(text, std::string_view(source));
  // toml++ is used here in its form without exceptions: a syntax error comes back in the result
  // and must be tested before table() is called.
  if (!parsed) {
    const toml::parse_error &failure = parsed.error();
    error = parameter_messages::syntax(source, failure.source().begin.line, failure.source().begin.column,
                                       failure.description());
    return false;
  }
  // Everything is read into this local set. The caller's set is assigned only after the last check
  // has passed, so on failure it keeps its former values.
  ParameterSet read{};
  set_fixed_fields(read);
  Reader reader(source);
  if (!reader.read(parsed.table(), read)) {
    error = reader.error();
    return false;
  }
  set = read;
  return true;
}

}  // namespace ostrel
