// Golden trajectories: a sequence of actions on a controller (initialize or
// step) with the inputs of each step and the outputs and states after it.
//
// File format (CSV, lines starting with '#' are comments): a header row, then
// one row per action. Every real is stored twice, as its binary64 bit pattern
// in hex (column NAME_bits, the value that counts) and as a decimal (NAME).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ostrel.h"
#include "tests/kit/bit_pattern.hpp"

namespace ostrel::testing::golden {

// The recorded values, in column order after the action.
inline const std::vector<std::string> &value_names() {
  static const std::vector<std::string> names = {
      "RotorSpeed",      "WindSpeed",       "PitchCmd",       "TorqueCmd",        "WindFilter_state",
      "PitchErrorPrev",  "TorqueOut",       "TorqueCandidate", "TorquePI_state",   "TorqueRate_state",
      "NotchA_states0",  "NotchA_states1",  "NotchB_states0", "NotchB_states1"};
  return names;
}
constexpr std::size_t kValueCount = 14;

struct Row {
  std::string action;  // "init" or "step"
  double values[kValueCount];
};

using ostrel::testing::bits_of;
using ostrel::testing::from_bits;

// The record snapshot that a row stores.
inline Row snapshot(const std::string &action, const Ostrel_Inputs &u, const Ostrel_Outputs &y,
                    const Ostrel_States &dw) {
  return Row{action,
             {u.RotorSpeed, u.WindSpeed, y.PitchCmd, y.TorqueCmd, dw.WindFilter_state, dw.PitchErrorPrev,
              dw.TorqueOut, dw.TorqueCandidate, dw.TorquePI_state, dw.TorqueRate_state, dw.NotchA_states[0],
              dw.NotchA_states[1], dw.NotchB_states[0], dw.NotchB_states[1]}};
}

inline std::string header() {
  std::string h = "action";
  for (const auto &name : value_names()) {
    h += "," + name + "_bits," + name;
  }
  return h;
}

inline std::string format_row(const Row &row) {
  std::string line = row.action;
  char cell[64];
  for (double v : row.values) {
    std::snprintf(cell, sizeof cell, ",%016llx,%.17g", static_cast<unsigned long long>(bits_of(v)), v);
    line += cell;
  }
  return line;
}

// The comment line that names the parameter set a file was made with.
constexpr char kFingerprintLine[] = "# parameter set fingerprint: ";

inline std::string fingerprint_line(uint64_t fingerprint) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fingerprint));
  return std::string(kFingerprintLine) + digits;
}

// The fingerprint a golden file names, or false when it names none.
inline bool read_fingerprint(const std::string &path, uint64_t &fingerprint) {
  std::ifstream in(path);
  const std::string prefix = kFingerprintLine;
  std::string line;
  while (std::getline(in, line) && !line.empty() && line[0] == '#') {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.size() == prefix.size() + 16U) {
      fingerprint = std::stoull(line.substr(prefix.size()), nullptr, 16);
      return true;
    }
  }
  return false;
}

inline std::vector<Row> read_file(const std::string &path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot open golden file " + path);
  }
  std::vector<Row> rows;
  std::string line;
  bool sawHeader = false;
  std::size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (!sawHeader) {
      if (line != header()) {
        throw std::runtime_error(path + ": unexpected header");
      }
      sawHeader = true;
      continue;
    }
    std::stringstream cells(line);
    Row row;
    std::getline(cells, row.action, ',');
    for (std::size_t k = 0; k < kValueCount; ++k) {
      std::string bitsCell, decimalCell;
      if (!std::getline(cells, bitsCell, ',') || !std::getline(cells, decimalCell, ',')) {
        throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": too few columns");
      }
      row.values[k] = from_bits(std::stoull(bitsCell, nullptr, 16));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace ostrel::testing::golden
