// Where every number of a parameter set sits in its file: the sections, their
// keys in the order the writer puts them, their units, and the curves
// (breakpoints with the tables over them). The reader and the writer both
// walk this one layout, so a key the writer emits is a key the reader takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrel/parameter_set.hpp"

namespace ostrel {
namespace parameter_layout {

struct ScalarKey {
  const char *name;
  double LawScalars::*member;
  const char *unit;  // for the writer's comment
};

// One table of a curve: its values over the curve's breakpoints.
struct TableKey {
  const char *name;
  double *(*values)(ParameterSet &set);
  const char *unit;
};

// Breakpoints and the tables over them, all of one length. The length is the
// curve's number of points, kept in the set by `set_points`.
struct Curve {
  TableKey breakpoints;
  TableKey tables[2];
  std::size_t tableCount;
  uint32_t minPoints;
  uint32_t maxPoints;
  bool optional;  // absent keys mean "no curve" (0 points)
  uint32_t (*points)(const ParameterSet &set);
  void (*set_points)(ParameterSet &set, uint32_t points);
};

struct Section {
  const char *name;
  const ScalarKey *scalars;
  std::size_t scalarCount;
  bool hasStrongWindRule;  // the one boolean key, in [torque]
  const Curve *curves;
  std::size_t curveCount;
};

extern const char *const kStrongWindRuleKey;
extern const Section kSections[];
extern const std::size_t kSectionCount;

}  // namespace parameter_layout
}  // namespace ostrel
