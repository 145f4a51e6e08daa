/*
 * Reads separated text row by row without looking ahead. CsvReader takes lines from TextLines,
 * skips comments, fixes the separator on the first row it meets and hands each line to
 * split_csv_line. The splitter is a single left-to-right scan that treats each cell as either
 * quoted or plain, and it keeps no state between lines.
 */
#include "csv_reader.hpp"

#include <stdexcept>
#include <utility>

#include "input_error.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::replay {
namespace {

// Blanks around cells: spaces, and tabs unless they separate the cells.
struct Blanks {
  char separator;
  // In a tab-separated file a tab is not a blank; trimming it would swallow the empty cell between
  // two tabs.
  bool operator()(char c) const { return c == ' ' || (c == '\t' && separator != '\t'); }
};

std::size_t skip_blanks(const std::string &text, std::size_t pos, Blanks blank) {
  while (pos < text.size() && blank(text[pos])) {
    ++pos;
  }
  return pos;
}

std::string trimmed(const std::string &text, std::size_t begin, std::size_t end, Blanks blank) {
  begin = skip_blanks(text, begin, blank);
  // The test against begin stops a cell made of blanks from running backwards past its start.
  while (end > begin && blank(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::vector<std::string> split_csv_line(const std::string &text, char separator, const std::string &source,
                                        std::size_t line) {
  const Blanks blank{separator};
  std::vector<std::string> cells;
  std::size_t pos = 0;
  // Each pass adds one cell and leaves pos on the separator or at the end of the text. For "a,"
  // the first pass stops at index 1, the second starts at 2, the end, and adds an empty cell, so
  // the row has two cells.
  for (;;) {
    const std::size_t column = cells.size() + 1;
    const std::size_t start = skip_blanks(text, pos, blank);
    if (start < text.size() && text[start] == '"') {
      std::string cell;
      std::size_t at = start + 1;
      for (;;) {
        if (at >= text.size()) {
          throw cell_error(source, line, column, "", "quoted cell not closed on its line");
        }
        if (text[at] == '"') {
          // A doubled quote stands for one quote in the cell, so both characters are consumed
          // together; a lone one closes the cell.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            cell += '"';
            at += 2;
            continue;
          }
          break;
        }
        cell += text[at++];
      }
      // Blanks inside the quotes are kept; those between the closing quote and the separator are
      // dropped.
      pos = skip_blanks(text, at + 1, blank);
      if (pos < text.size() && text[pos] != separator) {
        const std::size_t next = text.find(separator, pos);
        throw cell_error(source, line, column, "",
                         "text after the closing quote: " +
                             ostrel::host::visible(text.substr(pos, next == std::string::npos ? next : next - pos)));
      }
      cells.push_back(cell);
    } else {
      const std::size_t next = text.find(separator, start);
      pos = next == std::string::npos ? text.size() : next;
      cells.push_back(trimmed(text, start, pos, blank));
    }
    if (pos >= text.size()) {
      return cells;
    }
    ++pos;  // past the separator
  }
}

CsvReader::CsvReader(std::istream &in, std::string source) : lines_(in), source_(std::move(source)) {}

bool CsvReader::next(CsvRow &row) {
  std::string text;
  do {
    try {
      if (!lines_.next(text)) {
        return false;
      }
    } catch (const std::runtime_error &error) {
      // The line that failed has not been counted yet, hence the one added.
      throw line_error(source_, lines_.number() + 1, error.what());
    }
  } while (ostrel::host::is_comment_line(text));
  // Comments have been skipped by now, so a tab or comma in a leading comment has no influence on
  // the choice.
  if (separator_ == '\0') {
    separator_ = ostrel::host::separator_of(text);
  }
  row.line = lines_.number();
  row.cells = split_csv_line(text, separator_, source_, row.line);
  // Moved last, because the split above still reads the text.
  row.text = std::move(text);
  return true;
}

}  // namespace ostrel::replay
