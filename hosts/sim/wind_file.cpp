/*
 * Reads a wind file into a series of time and speed points. read_lines does what both formats
 * share: it opens the file, skips blank and comment lines, and hands each other line to the
 * format's own function, which splits it, checks the numbers and passes time and speed to
 * add_point. A fault anywhere stops the reading with a WindFileError, so no partial series comes
 * back. Fields keep their text beside the parsed value, because messages quote the file as
 * written.
 */
#include "wind_file.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "hosts/common/number_text.hpp"
#include "hosts/common/text_lines.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::sim {

namespace {

constexpr std::size_t hubHeightColumns = 8;
// Column indices count from 0, while messages count from 1: these two are columns 2 and 8 there.
constexpr std::size_t horizontalSpeedColumn = 1;
constexpr std::size_t gustSpeedColumn = 7;

// One field of a line.
struct Field {
  std::string text;
};

// Where a line stands, for messages about it. The path is held by reference, so the string must
// outlive this object; read_lines makes one for each data line and its own path parameter lasts
// long enough.
class LineError {
 public:
  LineError(const std::string &path, std::size_t line) : path_(path), line_(line) {}
  [[noreturn]] void fail(const std::string &what) const {
    throw WindFileError(path_ + ":" + std::to_string(line_) + ": " + what);
  }
  [[noreturn]] void fail(std::size_t index, const std::string &what) const {
    fail("column " + std::to_string(index + 1) + ": " + what);
  }

 private:
  const std::string &path_;
  std::size_t line_;
};

std::string show(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An empty line counts as blank too.
bool blank_line(const std::string &line) {
  for (char c : line) {
    if (!is_blank(c)) return false;
  }
  return true;
}

// A finite number, or an empty reason.
std::string finite_number(const std::string &text, double &value) {
  const std::string fault = ostrel::host::parse_number(text, value);
  if (!fault.empty()) return fault;
  if (!std::isfinite(value)) return ostrel::host::visible(text) + " is not a finite number";
  return "";
}

double number_in(const LineError &at, const Field &field, std::size_t index) {
  double value = 0.0;
  const std::string fault = finite_number(field.text, value);
  // fail does not return, so a value that comes back from here is finite.
  if (!fault.empty()) at.fail(index, fault);
  return value;
}

// Fields between separators, trimmed of spaces (and tabs, unless they separate).
std::vector<Field> split_separated(const std::string &line, char separator) {
  // A line with n separators gives n + 1 fields, empty ones included: "0," gives "0" and "", so a
  // missing number is reported as a fault of column 2 and not as a missing column.
  std::vector<Field> fields;
  const auto blank = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
  std::size_t start = 0;
  for (;;) {
    // With no separator left, find gives npos, and the minimum turns that into the end of the
    // line.
    const std::size_t end = std::min(line.find(separator, start), line.size());
    std::size_t first = start, last = end;
    while (first < last && blank(line[first])) ++first;
    while (last > first && blank(line[last - 1])) --last;
    fields.push_back(Field{line.substr(first, last - first)});
    if (end >= line.size()) return fields;
    start = end + 1;
  }
}

// Fields between runs of spaces and tabs.
std::vector<Field> split_blanks(const std::string &line) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    // Blanks at the end of the line must not add an empty field.
    if (at >= line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    fields.push_back(Field{line.substr(start, at - start)});
  }
  return fields;
}

// The points read so far, and the text of the last one's time for a message
// about the next.
struct Points {
  std::vector<WindPoint> values;
  std::string lastTimeText;
};

// Adds a point whose speed is known not to be negative; the time must follow
// the previous one (column 1).
void add_point(const LineError &at, Points &points, const Field &timeField, double time, double speed) {
  // Equal times are refused along with earlier ones, and the negated test would refuse NaN. The
  // message quotes both texts, since 1 and 1.000 are the same number and would look alike if
  // printed from their values.
  if (!points.values.empty() && !(time > points.values.back().time)) {
    at.fail(0, "time " + ostrel::host::visible(timeField.text) + " s does not follow the previous time " +
                   ostrel::host::visible(points.lastTimeText) + " s");
  }
  points.values.push_back(WindPoint{time, speed});
  points.lastTimeText = timeField.text;
}

// Reads the data lines of one file: a byte-order mark and CR LF line ends
// are read, blank lines and lines starting with one of `comments` skipped.
template <typename ReadLine>
std::vector<WindPoint> read_lines(const std::string &path, const std::string &comments, ReadLine readLine) {
  // Binary mode keeps the platform from changing line ends before TextLines sees them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WindFileError(path + ": cannot open the wind file");
  ostrel::host::TextLines lines(in);
  Points points;
  std::string line;
  try {
    while (lines.next(line)) {
      if (blank_line(line)) continue;
      // blank_line has ruled out a line of blanks, so a character is found. Comments may therefore
      // be indented.
      const char first = line[line.find_first_not_of(" \t")];
      if (comments.find(first) != std::string::npos) continue;
      readLine(LineError(path, lines.number()), line, points);
    }
  } catch (const WindFileError &) {
    // Already has its path and line, so it goes on unchanged and is not wrapped below.
    throw;
  } catch (const std::runtime_error &e) {
    throw WindFileError(path + ":" + std::to_string(lines.number() + 1) + ": " + e.what());
  }
  if (points.values.empty()) throw WindFileError(path + ": no wind data in the file");
  // A member of a local is not moved by a plain return, so the move is written out to avoid
  // copying the points.
  return std::move(points.values);
}

std::vector<WindPoint> read_csv(const std::string &path) {
  // Both variables last from line to line; the lambda holds them by reference and is called only
  // while read_lines runs.
  bool firstDataLine = true;
  char separator = ',';
  return read_lines(path, "#", [&](const LineError &at, const std::string &line, Points &points) {
    // The first data line, header or not, settles the separator for the whole file. After "0\t5" a
    // line "1,6" is one field and is refused.
    if (firstDataLine) separator = ostrel::host::separator_of(line);
    const std::vector<Field> fields = split_separated(line, separator);
    // a header names its columns: a first field without a digit
    const bool header = firstDataLine && fields[0].text.find_first_of("0123456789") == std::string::npos;
    // Cleared for a header as well, so a second line of words is a fault and not another header.
    firstDataLine = false;
    if (header) return;
    if (fields.size() != 2) {
      at.fail("expected 2 columns (time, wind speed) separated by " +
              std::string(separator == '\t' ? "tabs" : "commas") + ", found " + std::to_string(fields.size()) +
              " in " + ostrel::host::visible(line));
    }
    const double time = number_in(at, fields[0], 0);
    const double speed = number_in(at, fields[1], 1);
    if (speed < 0.0) at.fail(1, "wind speed " + ostrel::host::visible(fields[1].text) + " m/s is negative");
    add_point(at, points, fields[0], time, speed);
  });
}

std::vector<WindPoint> read_hub_height(const std::string &path) {
  return read_lines(path, "!#", [](const LineError &at, const std::string &line, Points &points) {
    const std::vector<Field> fields = split_blanks(line);
    // Checked before the loop below, which reads fields by index up to the eighth.
    if (fields.size() != hubHeightColumns) {
      at.fail("expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, "
              "vertical shear, linear vertical shear, gust speed), found " +
              std::to_string(fields.size()) + " in " + ostrel::host::visible(line));
    }
    double values[hubHeightColumns];
    // Each column must hold a finite number, though just the time, the horizontal speed and the
    // gust speed are used.
    for (std::size_t c = 0; c < hubHeightColumns; ++c) values[c] = number_in(at, fields[c], c);
    const double speed = values[horizontalSpeedColumn] + values[gustSpeedColumn];
    // A negative gust is allowed as long as the sum is not negative: 10 and -4 give 6, while 3 and
    // -4.5 give -1.5 and are refused.
    if (speed < 0.0) {
      at.fail("columns 2 and 8: the hub wind, horizontal speed " +
              ostrel::host::visible(fields[horizontalSpeedColumn].text) + " plus gust speed " +
              ostrel::host::visible(fields[gustSpeedColumn].text) + ", is " + show(speed) + " m/s, negative");
    }
    add_point(at, points, fields[0], values[0], speed);
  });
}

}  // namespace

WindFileFormat wind_file_format_from_name(const std::string &path) {
  const std::string suffix = ".csv";
  // The size test comes first, or the subtraction would wrap round for a name shorter than the
  // suffix. The comparison minds case, so "wind.CSV" is read as hub-height.
  const bool csv = path.size() >= suffix.size() &&
                   path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  return csv ? WindFileFormat::Csv : WindFileFormat::HubHeight;
}

WindSeries read_wind_file(const std::string &path, WindFileFormat format) {
  return WindSeries(format == WindFileFormat::Csv ? read_csv(path) : read_hub_height(path));
}

}  // namespace ostrel::sim
