// A small reader of separated rows, one line at a time, so that a row can be
// answered before the next one is read.
//
// The separator is the file's own: a tab when the first row (the header)
// holds a tab and no comma, else a comma; one separator per file. Cells are
// trimmed of spaces (and of tabs in a comma-separated file). A cell may be
// quoted ("a, b"; "" stands for one quote inside) so that it can hold a
// separator; a quoted cell ends on its own line. A UTF-8 byte-order mark
// before the first line is dropped, a line ending in CR LF reads as one ending
// in LF, and a line whose first character other than blanks is '#' is a
// comment. Every other line is a row, an empty line included (it is a row of
// one empty cell).
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "hosts/common/text_lines.hpp"

namespace ostrel::replay {

struct CsvRow {
  std::size_t line = 0;  // counted from 1
  std::string text;      // the line as read, without its line end, for messages
  std::vector<std::string> cells;
};

class CsvReader {
 public:
  // `source` names the input in messages.
  CsvReader(std::istream &in, std::string source);

  // Reads the next row into `row`; false at the end of the input. Throws
  // InputError on a malformed quoted cell or a failed read.
  bool next(CsvRow &row);

  const std::string &source() const { return source_; }
  char separator() const { return separator_; }

 private:
  ostrel::host::TextLines lines_;
  std::string source_;
  char separator_ = '\0';  // set by the first row
};

// Splits one line into trimmed, unquoted cells. Throws InputError, naming
// `source` and `line`, on an unclosed quote or text after a closing quote.
std::vector<std::string> split_csv_line(const std::string &text, char separator, const std::string &source,
                                        std::size_t line);

}  // namespace ostrel::replay
