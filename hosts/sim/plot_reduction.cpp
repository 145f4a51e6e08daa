/*
 * Thins a stream of samples to at most four points per line and column, and writes them as
 * comma-separated text. add tracks the first, lowest, highest and last point of the open column; a
 * sample in another column makes close_column store them. Alongside, it merges successive samples
 * of the same region into runs.
 */
#include "plot_reduction.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ostrel::sim {

namespace {

// The order must match plottedLines, since text() writes value k under name k.
std::array<double, plottedLines.size()> plotted_values(const Sample &s) {
  return {s.wind,        s.rotorSpeedRpm, s.torqueSetpointRpm, s.pitchReferenceRpm, s.pitchCmdDeg,
          s.pitchDeg,    s.torqueCmd,     s.aeroPower,         s.electricalPower};
}

// NaN counts as the lowest value, so that a line shows where it has none.
bool below(double a, double b) { return std::isnan(a) ? !std::isnan(b) : a < b; }
bool above(double a, double b) { return std::isnan(b) ? !std::isnan(a) : a > b; }

void append_number(std::string &text, double value) {
  char digits[32];
  // to_chars gives the shortest text that reads back as the same double, whatever the locale; 32
  // characters are enough for it.
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  text += ',';
  text.append(digits, r.ptr);
}

}  // namespace

PlotReduction::PlotReduction(double duration, std::size_t columns)
    : duration_(duration), columns_(std::max<std::size_t>(columns, 1)) {}

void PlotReduction::add(const Sample &s) {
  const double position = duration_ > 0.0 ? s.time / duration_ * static_cast<double>(columns_) : 0.0;
  // With 100 s and 50 columns, 30 s falls in column 15. The end, 100 s, would give 50 and is held
  // at 49. Negative positions are raised to 0 before the cast, which could not represent them.
  const std::size_t column =
      std::min(columns_ - 1, static_cast<std::size_t>(std::max(0.0, std::floor(position))));
  // This must come before the loop below, which overwrites the open column's points.
  if (!empty_ && column != column_) close_column();
  const std::array<double, plottedLines.size()> values = plotted_values(s);
  const bool opening = empty_ || column != column_;
  column_ = column;
  empty_ = false;
  for (std::size_t k = 0; k < values.size(); ++k) {
    Column &c = lines_[k].open;
    const Point p{s.time, values[k]};
    if (opening) {
      c = Column{p, p, p, p};
      continue;
    }
    if (below(p.value, c.low.value)) c.low = p;
    if (above(p.value, c.high.value)) c.high = p;
    c.last = p;
  }
  if (runs_.empty() || runs_.back().region != s.region) {
    // The old run is extended to the first sample of the new one, so that no gap shows between
    // regions.
    if (!runs_.empty()) runs_.back().end = s.time;
    runs_.push_back(Run{s.region, s.time, s.time});
  } else {
    runs_.back().end = s.time;
  }
}

void PlotReduction::close_column() {
  for (Line &line : lines_) {
    const Column &c = line.open;
    Point middle[2] = {c.low, c.high};
    if (middle[1].time < middle[0].time) std::swap(middle[0], middle[1]);
    line.points.push_back(c.first);
    for (const Point &p : middle) {
      // Points go in by rising time, and the strict comparison drops repeats: a first point that
      // is also the lowest is stored once.
      if (line.points.back().time < p.time) line.points.push_back(p);
    }
    if (line.points.back().time < c.last.time) line.points.push_back(c.last);
  }
}

std::string PlotReduction::text() const {
  // Closing the last column on a copy leaves this object open for further samples.
  PlotReduction closed = *this;
  if (!closed.empty_) closed.close_column();
  std::string text;
  for (std::size_t k = 0; k < plottedLines.size(); ++k) {
    text += plottedLines[k];
    for (const Point &p : closed.lines_[k].points) {
      append_number(text, p.time);
      append_number(text, p.value);
    }
    text += '\n';
  }
  // Each region gets its line even without runs; it then holds only the name.
  for (int region = 1; region <= 3; ++region) {
    text += "region" + std::to_string(region);
    for (const Run &r : runs_) {
      if (r.region != region) continue;
      append_number(text, r.start);
      append_number(text, r.end);
    }
    text += '\n';
  }
  return text;
}

}  // namespace ostrel::sim
