// Lines of a text file as people write them: a UTF-8 byte-order mark before
// the first line is dropped, a line may end in LF or CR LF, and lines are
// counted from 1 for messages.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>

namespace ostrel_tools {

class TextLines {
 public:
  explicit TextLines(std::istream &in) : in_(in) {}

  // The next line without its line end; false at the end of the input.
  // Throws std::runtime_error when reading fails.
  bool next(std::string &line) {
    if (!std::getline(in_, line)) {
      if (in_.bad()) {
        throw std::runtime_error("read error");
      }
      return false;
    }
    ++number_;
    if (number_ == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      line.erase(0, 3);
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return true;
  }

  // The number of the line last read.
  std::size_t number() const { return number_; }

 private:
  std::istream &in_;
  std::size_t number_ = 0;
};

// A line whose first character other than spaces and tabs is '#'.
inline bool is_comment_line(const std::string &line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '#';
}

// The separator of a file from its first data line: a tab when that line
// holds a tab and no comma, else a comma.
inline char separator_of(const std::string &firstLine) {
  return firstLine.find('\t') != std::string::npos && firstLine.find(',') == std::string::npos ? '\t' : ',';
}

}  // namespace ostrel_tools
