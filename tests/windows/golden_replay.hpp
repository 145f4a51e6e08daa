// The golden-trajectory check of a Windows host, over the controller's entry
// points and records however the host found them: the load-time contents of
// the records, then every row of a trajectory bit for bit.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Ostrel.h"
#include "tests/kit/bit_pattern.hpp"
#include "hosts/common/bound_exports.hpp"
#include "tests/kit/golden_file.hpp"

namespace ostrel::testing {

using ostrel::host::BoundExports;

inline bool all_zero(const void *record, std::size_t size) {
  const unsigned char *bytes = static_cast<const unsigned char *>(record);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

inline bool read_only_page(const void *address) {
  MEMORY_BASIC_INFORMATION page;
  if (VirtualQuery(address, &page, sizeof page) == 0) {
    throw std::runtime_error("VirtualQuery failed (Windows error " + std::to_string(GetLastError()) + ")");
  }
  return page.Protect == PAGE_READONLY;
}

// Before any initialization: writable records all-zero, Ostrel_M pointing at
// Ostrel_M_, both read-only records on read-only pages.
inline void check_load_time_contents(const BoundExports &c) {
  const struct {
    const char *name;
    const void *record;
    std::size_t size;
  } writable[] = {{"Ostrel_U", c.u, sizeof *c.u},
                  {"Ostrel_Y", c.y, sizeof *c.y},
                  {"Ostrel_DW", c.dw, sizeof *c.dw},
                  {"Ostrel_M_", c.modelRecord, sizeof *c.modelRecord}};
  for (const auto &r : writable) {
    if (!all_zero(r.record, r.size)) {
      throw std::runtime_error(std::string(r.name) + " is not all-zero at load");
    }
  }
  if (*c.modelPointer != c.modelRecord) {
    throw std::runtime_error("Ostrel_M does not hold the address of Ostrel_M_");
  }
  if (!read_only_page(c.constP)) {
    throw std::runtime_error("Ostrel_ConstP is on a writable page");
  }
  if (!read_only_page(c.modelPointer)) {
    throw std::runtime_error("Ostrel_M is on a writable page");
  }
}

// Replays one trajectory; returns the number of rows, throws at the first difference.
inline std::size_t replay(const BoundExports &c, const std::string &path) {
  const std::vector<golden::Row> rows = golden::read_file(path);
  if (rows.empty()) {
    throw std::runtime_error(path + ": no rows");
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const golden::Row &want = rows[r];
    if (want.action == "init") {
      c.initialize();
    } else if (want.action == "step") {
      c.u->RotorSpeed = want.values[0];
      c.u->WindSpeed = want.values[1];
      c.step();
    } else {
      throw std::runtime_error(path + ": row " + std::to_string(r) + ": unknown action '" + want.action + "'");
    }
    const golden::Row got = golden::snapshot(want.action, *c.u, *c.y, *c.dw);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      if (!same_bits(got.values[k], want.values[k])) {
        throw std::runtime_error(path + ": row " + std::to_string(r) + " (" + want.action + "), " +
                                 golden::value_names()[k] + ": got " + describe_bits(got.values[k]) + ", stored " +
                                 describe_bits(want.values[k]));
      }
    }
  }
  return rows.size();
}

}  // namespace ostrel::testing
