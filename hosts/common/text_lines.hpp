// Lines of a text file as people write them: a UTF-8 byte-order mark before
// the first line is dropped, a line may end in LF, CR LF or CR alone (an old
// Mac file), and lines are counted from 1 for messages. A line is at most
// kLongestLine bytes, so that an endless input without line ends (/dev/zero)
// is refused at once instead of filling the memory; UTF-16 text is named as
// such rather than read as lines of NUL bytes.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace ostrel::host {

constexpr std::size_t kLongestLine = 1 << 20;  // bytes

class TextLines {
 public:
  explicit TextLines(std::istream &in) : in_(in) {}

  // The next line without its line end; false at the end of the input.
  // Throws std::runtime_error when reading fails, a line is too long or the
  // text is UTF-16; number() + 1 is then the line at fault.
  bool next(std::string &line) {
    line.clear();
    if (!read_line(line)) return false;
    if (number_ == 0) check_first_line(line);
    ++number_;
    return true;
  }

  // The number of the line last read.
  std::size_t number() const { return number_; }

 private:
  bool read_line(std::string &line) {
    std::streambuf *buffer = in_.rdbuf();
    using traits = std::char_traits<char>;
    if (buffer == nullptr) return false;
    for (;;) {
      const int c = buffer->sbumpc();
      if (traits::eq_int_type(c, traits::eof())) {
        if (in_.bad()) throw std::runtime_error("read error");
        return !line.empty();
      }
      if (c == '\n') return true;
      if (c == '\r') {
        if (buffer->sgetc() == '\n') buffer->sbumpc();
        return true;
      }
      if (line.size() == kLongestLine) {
        throw std::runtime_error("a line longer than " + std::to_string(kLongestLine) +
                                 " bytes (is this a text file?)");
      }
      line += traits::to_char_type(c);
    }
  }

  void check_first_line(std::string &line) {
    const bool littleEndianMark = line.compare(0, 2, "\xFF\xFE") == 0;
    const bool bigEndianMark = line.compare(0, 2, "\xFE\xFF") == 0;
    // without a mark, ASCII text in UTF-16 has a NUL beside every character
    const bool nulBeside = line.size() >= 2 && (line[0] == '\0') != (line[1] == '\0');
    if (littleEndianMark || bigEndianMark || nulBeside) {
      throw std::runtime_error(std::string("the text is UTF-16") +
                               (littleEndianMark ? " (byte-order mark FF FE)"
                                                 : bigEndianMark ? " (byte-order mark FE FF)" : "") +
                               "; save it as UTF-8");
    }
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  }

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

}  // namespace ostrel::host
