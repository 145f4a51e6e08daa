/*
 * Measures an unknown name against the known keys and returns the nearest one within two edits, or
 * an empty string. The candidates are gathered from the sections of parameter_layout on each call,
 * so a key added there can be suggested without a change here; only the keys outside the sections
 * are listed by hand.
 */
#include "key_suggestion.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

#include "parameter_layout.hpp"

namespace ostrel {
namespace {

constexpr std::size_t kMaxEdits = 2;
constexpr std::size_t kMaxComparedBytes = 64;  // longer names are no misspelling of a key

// std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
// be, hence the cast.
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Keeps a single row of the distance table: before round i, row[j] is the distance from the first
// i - 1 characters of a to the first j of b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, since the next column needs it as its diagonal.
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<const char *> known_keys() {
  std::vector<const char *> keys = {"format", "description", parameter_layout::kStrongWindRuleKey};
  for (std::size_t s = 0; s < parameter_layout::kSectionCount; ++s) {
    const parameter_layout::Section &section = parameter_layout::kSections[s];
    for (std::size_t k = 0; k < section.scalarCount; ++k) {
      keys.push_back(section.scalars[k].name);
    }
    for (std::size_t c = 0; c < section.curveCount; ++c) {
      const parameter_layout::Curve &curve = section.curves[c];
      keys.push_back(curve.breakpoints.name);
      for (std::size_t t = 0; t < curve.tableCount; ++t) {
        keys.push_back(curve.tables[t].name);
      }
    }
  }
  return keys;
}

}  // namespace

std::string closest_known_key(std::string_view unknown) {
  if (unknown.size() > kMaxComparedBytes) {
    return "";
  }
  std::string closest;
  // Starting at 3 with a strict comparison admits 0, 1 or 2 edits, and on a tie the earlier key
  // stays.
  std::size_t fewest = kMaxEdits + 1;
  for (const char *key : known_keys()) {
    const std::size_t edits = edit_distance(unknown, key);
    if (edits < fewest) {
      fewest = edits;
      closest = key;
    }
  }
  return closest;
}

}  // namespace ostrel
