/*
 * Reads a rotor performance table and answers C_p lookups from it. number_rows reduces the file to
 * its numeric lines, and read_performance_table gives them meaning by their position and checks
 * the shape. The lookups index the matrix without bounds checks, so they depend on those checks:
 * two strictly increasing axes of at least 2 values and a full matrix. A lookup finds the cell on
 * each axis with cell_of and blends the four corners.
 */
#include "performance_table.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace ostrel::sim {

namespace {

struct NumberRow {
  int line;
  std::vector<double> values;
};

std::vector<NumberRow> number_rows(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw TurbineFileError(path + ": cannot read the performance table");
  std::vector<NumberRow> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Skipped lines still advance the line counter, so messages give the place in the file. A '#'
    // counts as a comment only at the start of the text; later in a line it is refused as a word
    // that is not a number.
    if (first == std::string::npos || text[first] == '#') continue;
    std::istringstream words(text);
    NumberRow row{line, {}};
    std::string word;
    while (words >> word) {
      char *end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) {
        throw TurbineFileError(path + ":" + std::to_string(line) + ": \"" + word + "\" is not a finite number");
      }
      row.values.push_back(value);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void check_axis(const std::string &path, const NumberRow &row, const char *name) {
  const std::vector<double> &v = row.values;
  // greater_equal finds equal neighbours as well as falling ones, so 1, 2, 2 is refused. Equal
  // values would make cell_of divide by a zero width.
  const bool increasing = std::adjacent_find(v.begin(), v.end(), std::greater_equal<double>()) == v.end();
  if (v.size() < 2 || !increasing) {
    throw TurbineFileError(path + ":" + std::to_string(row.line) + ": the " + name +
                           " axis needs at least 2 increasing values");
  }
}

// The cell of an increasing axis holding x (clamped to the axis) and x's
// place in it, 0 to 1.
struct Cell {
  std::size_t index;
  double fraction;
};

// The index is at most size - 2, so callers may read index + 1. The negated comparison also sends
// a NaN to the first cell.
Cell cell_of(const std::vector<double> &axis, double x) {
  if (!(x > axis.front())) return Cell{0, 0.0};
  if (!(x < axis.back())) return Cell{axis.size() - 2, 1.0};
  // Here x lies strictly inside the axis, so upper is from 1 to size - 1. On the axis 0, 5, 10, x
  // = 7 gives upper = 2, cell 1 and the fraction 0.4; x = 5 gives cell 1 and the fraction 0.
  const std::size_t upper = static_cast<std::size_t>(std::upper_bound(axis.begin(), axis.end(), x) - axis.begin());
  const std::size_t i = upper - 1;
  return Cell{i, (x - axis[i]) / (axis[i + 1] - axis[i])};
}

double interpolated(const PerformanceTable &t, double lambda, double pitchDeg) {
  const Cell r = cell_of(t.tipSpeedRatio, lambda);
  const Cell c = cell_of(t.pitchDeg, pitchDeg);
  // Blends along the pitch within the two neighbouring rows first, then between those rows.
  const double low = t.at(r.index, c.index) + c.fraction * (t.at(r.index, c.index + 1) - t.at(r.index, c.index));
  const double high =
      t.at(r.index + 1, c.index) + c.fraction * (t.at(r.index + 1, c.index + 1) - t.at(r.index + 1, c.index));
  return low + r.fraction * (high - low);
}

}  // namespace

PerformanceTable read_performance_table(const std::string &path) {
  const std::vector<NumberRow> rows = number_rows(path);
  if (rows.size() < 3) {
    throw TurbineFileError(path + ": needs the pitch axis, the tip-speed-ratio axis and the wind speed line");
  }
  check_axis(path, rows[0], "pitch");
  check_axis(path, rows[1], "tip-speed-ratio");
  PerformanceTable t{rows[0].values, rows[1].values, {}};
  const std::size_t matrixRows = t.tipSpeedRatio.size();
  // The count of at least 3 rows checked above keeps this unsigned subtraction from wrapping. A
  // table with 36 tip-speed ratios needs 108 matrix rows.
  if (rows.size() - 3 != 3 * matrixRows) {
    throw TurbineFileError(path + ": " + std::to_string(rows.size() - 3) + " matrix rows after the axes, expected " +
                           std::to_string(3 * matrixRows) + " (C_p, C_t and C_q, " + std::to_string(matrixRows) +
                           " rows each)");
  }
  // The C_t and C_q rows are checked too, although only C_p is kept.
  for (std::size_t i = 3; i < rows.size(); ++i) {
    if (rows[i].values.size() != t.pitchDeg.size()) {
      throw TurbineFileError(path + ":" + std::to_string(rows[i].line) + ": " +
                             std::to_string(rows[i].values.size()) + " values, expected " +
                             std::to_string(t.pitchDeg.size()) + " (one per pitch angle)");
    }
  }
  // Appending whole rows in file order gives the row-major layout that at() expects.
  for (std::size_t i = 3; i < 3 + matrixRows; ++i) t.cp.insert(t.cp.end(), rows[i].values.begin(), rows[i].values.end());
  return t;
}

double table_power_coefficient(const PerformanceTable &t, double lambda, double pitchDeg) {
  if (!(lambda > 0.0)) return 0.0;
  const double smallest = t.tipSpeedRatio.front();
  // Scaling the edge value joins the table without a jump: with a smallest ratio of 2, lambda = 1
  // gives half the C_p at 2.
  if (lambda < smallest) return interpolated(t, smallest, pitchDeg) * (lambda / smallest);
  return interpolated(t, lambda, pitchDeg);
}

TablePeak table_peak(const PerformanceTable &t) {
  TablePeak peak{t.at(0, 0), t.tipSpeedRatio[0], t.pitchDeg[0]};
  for (std::size_t r = 0; r < t.tipSpeedRatio.size(); ++r) {
    for (std::size_t c = 0; c < t.pitchDeg.size(); ++c) {
      // The strict comparison keeps the first of equal peaks, the one at the lowest tip-speed
      // ratio and then the lowest pitch.
      if (t.at(r, c) > peak.cp) peak = TablePeak{t.at(r, c), t.tipSpeedRatio[r], t.pitchDeg[c]};
    }
  }
  return peak;
}

}  // namespace ostrel::sim
