/*
 * Turns a header row into fixed column positions and then uses them to pull values out of each
 * data row. The constructor does all checks on names once, finds the two measurement columns and
 * records the indexes of the others for passing through. For a data row, measurement() must run
 * first: its check of the cell count is what makes the stored indexes valid for
 * passed_through_cells(). Faults are thrown as InputError with the source, the line and, where one
 * cell is to blame, its column counted from 1.
 */
#include "column_layout.hpp"

#include <algorithm>
#include <utility>

#include "input_error.hpp"
#include "hosts/common/number_text.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::replay {
namespace {

const char *const kRotorSpeed = "RotorSpeed";
const char *const kWindSpeed = "WindSpeed";

// Picks singular or plural, as in "1 cell" and "3 cells".
std::string cells_text(std::size_t count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

}  // namespace

std::vector<std::string> output_column_names(bool withBits) {
  std::vector<std::string> names = {kRotorSpeed, kWindSpeed, "PitchCmd", "TorqueCmd"};
  if (withBits) {
    // The first four names are the values themselves, so the bits columns follow in the same
    // order: RotorSpeed_bits comes fifth and TorqueCmd_bits eighth.
    for (std::size_t k = 0; k < 4; ++k) {
      names.push_back(names[k] + "_bits");
    }
  }
  return names;
}

ColumnLayout::ColumnLayout(const CsvRow &header, std::string source)
    : source_(std::move(source)), headerLine_(header.line), names_(header.cells) {
  // The reader returns an empty line as a row of one empty cell. This test has to come before the
  // loop below, which would report it as an empty column name.
  if (names_.size() == 1 && names_[0].empty()) {
    throw line_error(source_, header.line,
                     "an empty line where the header row should be (only comment lines may come before it)");
  }
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (names_[k].empty()) {
      throw cell_error(source_, header.line, k + 1, "", "empty column name in " + ostrel::host::visible(header.text));
    }
  }
  // Both positions must be known before the loop that fills passedThrough_, because it skips them.
  rotorSpeedColumn_ = find_column(kRotorSpeed);
  windSpeedColumn_ = find_column(kWindSpeed);
  // The output names every column once, so no input column may take an output's name.
  const std::vector<std::string> outputs = output_column_names(true);
  // The list includes the _bits names whether or not they will be written, so a header with
  // PitchCmd_bits is refused in either case and the same input file is accepted or refused alike.
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (k == rotorSpeedColumn_ || k == windSpeedColumn_) {
      continue;
    }
    if (std::find(outputs.begin(), outputs.end(), names_[k]) != outputs.end()) {
      throw cell_error(source_, header.line, k + 1, names_[k], "the name of an output column; rename or drop it");
    }
    passedThrough_.push_back(k);
  }
}

// Returns the index from 0 of a name that must occur exactly once; none or two is an error about
// the header. The match is exact, so "rotorspeed" does not count as RotorSpeed.
std::size_t ColumnLayout::find_column(const std::string &name) const {
  const auto first = std::find(names_.begin(), names_.end(), name);
  if (first == names_.end()) {
    // Keeps the message short for wide files: with 11 columns it lists 8 and ends in "and 3 more".
    constexpr std::size_t namesShownAtMost = 8;
    std::string found;
    for (std::size_t k = 0; k < names_.size() && k < namesShownAtMost; ++k) {
      found += (found.empty() ? "" : ", ") + ostrel::host::visible(names_[k]);
    }
    if (names_.size() > namesShownAtMost) {
      found += " and " + std::to_string(names_.size() - namesShownAtMost) + " more";
    }
    throw line_error(source_, headerLine_, "the header has no column " + name + " (its columns: " + found + ")");
  }
  // Starts one past the first match, which is valid even when that match is the last name, since
  // the range is then empty.
  const auto second = std::find(first + 1, names_.end(), name);
  if (second != names_.end()) {
    throw line_error(source_, headerLine_,
                     "column " + name + " appears twice (columns " + std::to_string(first - names_.begin() + 1) +
                         " and " + std::to_string(second - names_.begin() + 1) + ")");
  }
  return static_cast<std::size_t>(first - names_.begin());
}

Measurement ColumnLayout::measurement(const CsvRow &row) const {
  if (row.cells.size() != names_.size()) {
    throw line_error(source_, row.line,
                     cells_text(row.cells.size()) + " in " + ostrel::host::visible(row.text) + ", the header has " +
                         cells_text(names_.size()));
  }
  // Looks at every cell, not just the two measurements, so an empty passed-through cell stops the
  // run as well.
  for (std::size_t k = 0; k < row.cells.size(); ++k) {
    if (row.cells[k].empty()) {
      throw cell_error(source_, row.line, k + 1, names_[k], "empty cell");
    }
  }
  return Measurement{number_in(row, rotorSpeedColumn_), number_in(row, windSpeedColumn_)};
}

double ColumnLayout::number_in(const CsvRow &row, std::size_t column) const {
  double value = 0.0;
  // parse_number answers with the fault as text; an empty text means that value has been set.
  const std::string fault = ostrel::host::parse_number(row.cells[column], value);
  if (!fault.empty()) {
    throw cell_error(source_, row.line, column + 1, names_[column], fault);
  }
  return value;
}

std::vector<std::string> ColumnLayout::passed_through_names() const {
  std::vector<std::string> names;
  for (std::size_t k : passedThrough_) {
    names.push_back(names_[k]);
  }
  return names;
}

std::vector<std::string> ColumnLayout::passed_through_cells(const CsvRow &row) const {
  std::vector<std::string> cells;
  for (std::size_t k : passedThrough_) {
    cells.push_back(row.cells[k]);
  }
  return cells;
}

}  // namespace ostrel::replay
