// Where the measurements sit in the input rows, and which columns pass
// through to the output, taken from the header row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "csv_reader.hpp"

namespace ostrel::replay {

// One row's measurements, as the controller takes them.
struct Measurement {
  double rotorSpeed;  // rpm
  double windSpeed;   // m/s
};

class ColumnLayout {
 public:
  // Reads the header from `header`. Throws InputError when a measurement
  // column is missing or appears twice, a name is empty, or a passed-through
  // column carries the name of an output column.
  ColumnLayout(const CsvRow &header, std::string source);

  // The measurements of a data row. Throws InputError, naming the line and
  // column, when the row has the wrong number of cells, a cell is empty or a
  // measurement is not a number.
  Measurement measurement(const CsvRow &row) const;

  // The passed-through columns' names, in input order.
  std::vector<std::string> passed_through_names() const;
  // The passed-through cells of a row checked by measurement(), in input order.
  std::vector<std::string> passed_through_cells(const CsvRow &row) const;

 private:
  std::size_t find_column(const std::string &name) const;
  double number_in(const CsvRow &row, std::size_t column) const;

  std::string source_;
  std::size_t headerLine_;
  std::vector<std::string> names_;
  std::vector<std::size_t> passedThrough_;
  std::size_t rotorSpeedColumn_ = 0;
  std::size_t windSpeedColumn_ = 0;
};

// The output columns after the passed-through ones.
std::vector<std::string> output_column_names(bool withBits);

}  // namespace ostrel::replay
