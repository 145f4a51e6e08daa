/*
 * Parses a wind file into time and speed points and hands them to a WindSeries. read_lines() owns
 * the loop over the file: it skips blank and comment lines, counts lines and calls a
 * format-specific function for each remaining one. That function splits the line, checks the
 * column count and converts the fields, and both formats end in add_point(), which enforces the
 * rules on the values. The first fault ends the read with a WindFileError, so no partial series is
 * returned.
 */
#include "wind_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace ostrel::sim {

namespace {

// Column indices here count from 0, while error messages count from 1.
constexpr std::size_t hubHeightColumns = 8;
constexpr std::size_t horizontalSpeedColumn = 1;
constexpr std::size_t gustSpeedColumn = 7;

class LineError {
 public:
  LineError(const std::string &path, std::size_t line) : path_(path), line_(line) {}
  [[noreturn]] void fail(const std::string &what) const {
    throw WindFileError(path_ + ":" + std::to_string(line_) + ": " + what);
  }

 private:
  // A reference, so a LineError must not outlive the path it was built from; read_lines() makes a
  // new one for each line it passes on.
  const std::string &path_;
  std::size_t line_;
};

std::string show(double value) {
  char text[32];
  // Drops trailing zeros, so 1.0 reads "1" where std::to_string would give "1.000000".
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string trim(const std::string &s) {
  // The carriage return is included because std::getline leaves it at the end of lines from files
  // with CRLF endings.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool parse_number(const std::string &text, double &value) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "5x" is refused. strtod accepts "nan" and "inf", which
  // isfinite rejects, and ERANGE catches values out of range such as 1e999.
  return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

double number_in_column(const LineError &at, const std::string &text, std::size_t column) {
  double value = 0.0;
  if (!parse_number(text, value)) {
    at.fail("column " + std::to_string(column + 1) + ": '" + text + "' is not a finite number");
  }
  return value;
}

std::vector<std::string> split_csv(const std::string &line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(trim(field));
  // std::getline yields no field after a final comma. Without this, "0," would count as one column
  // instead of two with the second empty.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::vector<std::string> split_whitespace(const std::string &line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (stream >> field) fields.push_back(field);
  return fields;
}

// Keeps times strictly increasing and speeds non-negative. For hub-height files the speed is
// already the sum with the gust, so a negative gust passes while the sum stays at or above zero.
void add_point(const LineError &at, std::vector<WindPoint> &points, double time, double speed) {
  if (speed < 0.0) at.fail("wind speed " + show(speed) + " m/s is negative");
  if (!points.empty() && !(time > points.back().time)) {
    at.fail("time " + show(time) + " s does not follow the previous time " +
            show(points.back().time) + " s");
  }
  points.push_back(WindPoint{time, speed});
}

// Reads the data lines of one file; `comment` starts a comment line.
template <typename ReadLine>
std::vector<WindPoint> read_lines(const std::string &path, char comment, ReadLine readLine) {
  std::ifstream in(path);
  if (!in) throw WindFileError(path + ": cannot open the wind file");
  std::vector<WindPoint> points;
  std::string raw;
  std::size_t lineNumber = 0;
  while (std::getline(in, raw)) {
    // Counted before the skip below, so that reported numbers match the lines of the file.
    ++lineNumber;
    const std::string line = trim(raw);
    if (line.empty() || line.front() == comment) continue;
    readLine(LineError(path, lineNumber), line, points);
  }
  // The loop also ends on a read error; this keeps a file cut short by one from passing as
  // complete.
  if (in.bad()) throw WindFileError(path + ": read error after line " + std::to_string(lineNumber));
  if (points.empty()) throw WindFileError(path + ": no wind data in the file");
  return points;
}

std::vector<WindPoint> read_csv(const std::string &path) {
  bool firstDataLine = true;
  return read_lines(path, '#', [&](const LineError &at, const std::string &line, std::vector<WindPoint> &points) {
    const std::vector<std::string> fields = split_csv(line);
    double ignored = 0.0;
    // Only the first line that is neither blank nor a comment can be a header, and only if its
    // first field is not a number: "t,v" is skipped, "0,nan" goes on and is reported.
    const bool header = firstDataLine && !fields.empty() && !parse_number(fields[0], ignored);
    firstDataLine = false;
    if (header) return;
    if (fields.size() != 2) {
      at.fail("expected 2 columns (time, wind speed), found " + std::to_string(fields.size()));
    }
    add_point(at, points, number_in_column(at, fields[0], 0), number_in_column(at, fields[1], 1));
  });
}

std::vector<WindPoint> read_hub_height(const std::string &path) {
  return read_lines(path, '!', [](const LineError &at, const std::string &line, std::vector<WindPoint> &points) {
    const std::vector<std::string> fields = split_whitespace(line);
    if (fields.size() != hubHeightColumns) {
      at.fail("expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, "
              "vertical shear, linear vertical shear, gust speed), found " +
              std::to_string(fields.size()));
    }
    double values[hubHeightColumns];
    // Every column must be a finite number, even those not used for the point.
    for (std::size_t c = 0; c < hubHeightColumns; ++c) values[c] = number_in_column(at, fields[c], c);
    add_point(at, points, values[0], values[horizontalSpeedColumn] + values[gustSpeedColumn]);
  });
}

}  // namespace

WindFileFormat wind_file_format_from_name(const std::string &path) {
  const std::string suffix = ".csv";
  // The size test comes first because the subtraction would wrap for a path shorter than the
  // suffix. The match is case-sensitive, so "WIND.CSV" counts as hub-height.
  const bool csv = path.size() >= suffix.size() &&
                   path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  return csv ? WindFileFormat::Csv : WindFileFormat::HubHeight;
}

WindSeries read_wind_file(const std::string &path, WindFileFormat format) {
  return WindSeries(format == WindFileFormat::Csv ? read_csv(path) : read_hub_height(path));
}

}  // namespace ostrel::sim
