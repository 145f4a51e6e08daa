// A small reader of comma-separated rows, one line at a time, so that a row
// can be answered before the next one is read.
//
// Cells are separated by commas and trimmed of spaces and tabs. A cell may be
// quoted ("a, b"; "" stands for one quote inside) so that it can hold a comma;
// a quoted cell ends on its own line. A line ending in CR LF reads as one
// ending in LF. Every line is a row: nothing is skipped, an empty line
// included (it is a row of one empty cell).
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace ostrel_replay {

struct CsvRow {
  std::size_t line = 0;  // counted from 1
  std::vector<std::string> cells;
};

class CsvReader {
 public:
  // `source` names the input in messages.
  CsvReader(std::istream &in, std::string source);

  // Reads the next line into `row`; false at the end of the input. Throws
  // InputError on a malformed quoted cell or a failed read.
  bool next(CsvRow &row);

  const std::string &source() const { return source_; }

 private:
  std::istream &in_;
  std::string source_;
  std::size_t line_ = 0;
};

// Splits one line into trimmed, unquoted cells. Throws InputError, naming
// `source` and `line`, on an unclosed quote or text after a closing quote.
std::vector<std::string> split_csv_line(const std::string &text, const std::string &source, std::size_t line);

}  // namespace ostrel_replay
