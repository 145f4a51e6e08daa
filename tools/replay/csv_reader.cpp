/*
 * Turns a stream into numbered rows of cells. CsvReader::next takes one line, counts it, drops a
 * trailing CR and passes the text to split_csv_line, which walks it with one position that stops
 * at each comma or at the end. Line and column numbers travel along only so that errors can name
 * the place.
 */
#include "csv_reader.hpp"

#include <utility>

#include "input_error.hpp"

namespace ostrel_replay {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::size_t skip_blanks(const std::string &text, std::size_t pos) {
  while (pos < text.size() && is_blank(text[pos])) {
    ++pos;
  }
  return pos;
}

std::string trimmed(const std::string &text, std::size_t begin, std::size_t end) {
  begin = skip_blanks(text, begin);
  while (end > begin && is_blank(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::vector<std::string> split_csv_line(const std::string &text, const std::string &source, std::size_t line) {
  std::vector<std::string> cells;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t column = cells.size() + 1;
    const std::size_t start = skip_blanks(text, pos);
    if (start < text.size() && text[start] == '"') {
      std::string cell;
      std::size_t at = start + 1;
      for (;;) {
        if (at >= text.size()) {
          throw cell_error(source, line, column, "", "quoted cell not closed on its line");
        }
        if (text[at] == '"') {
          // A doubled quote is one literal quote and the cell goes on; a single one closes it. The
          // bytes "a""b" therefore read as a"b.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            cell += '"';
            at += 2;
            continue;
          }
          break;
        }
        cell += text[at++];
      }
      pos = skip_blanks(text, at + 1);
      if (pos < text.size() && text[pos] != ',') {
        throw cell_error(source, line, column, "", "text after the closing quote");
      }
      cells.push_back(cell);
    } else {
      const std::size_t comma = text.find(',', start);
      pos = comma == std::string::npos ? text.size() : comma;
      cells.push_back(trimmed(text, start, pos));
    }
    // The end is tested before stepping past a comma, so "a," goes round once more and yields "a"
    // and an empty cell.
    if (pos >= text.size()) {
      return cells;
    }
    ++pos;  // past the comma
  }
}

CsvReader::CsvReader(std::istream &in, std::string source) : in_(in), source_(std::move(source)) {}

bool CsvReader::next(CsvRow &row) {
  std::string text;
  if (!std::getline(in_, text)) {
    // getline fails both at the end and on a broken stream; bad() tells them apart. The failed
    // line was not counted yet, hence line_ + 1.
    if (in_.bad()) {
      throw line_error(source_, line_ + 1, "read error");
    }
    return false;
  }
  ++line_;
  if (!text.empty() && text.back() == '\r') {
    text.pop_back();
  }
  row.line = line_;
  row.cells = split_csv_line(text, source_, line_);
  return true;
}

}  // namespace ostrel_replay
