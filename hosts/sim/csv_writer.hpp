// The simulator's time series: one CSV row per written sample, its numbers
// formatted by std::to_chars (no locale, no stream), as printf's %.Ng would.
#pragma once

#include <cstdint>
#include <string>

#include "simulation.hpp"
#include "hosts/common/output_file.hpp"

namespace ostrel::sim {

class CsvWriter {
 public:
  // withTrip: a last column, trip, the supervisor's trip code (0 while
  // running), for a supervised run; the columns are otherwise the same.
  explicit CsvWriter(const std::string &path, bool withTrip = false);
  void write(const Sample &sample);
  // Hands every row written so far to the file.
  void flush();
  // Every row reaches the temporary file, which waits for commit().
  void complete();
  void commit();

  ostrel::host::OutputFile &file() { return file_; }

  static const char *header();
  static std::uint64_t header_size(bool withTrip = false);
  // The longest row a run of this duration can write, in bytes.
  static std::uint64_t longest_row(double duration, bool withTrip = false);

 private:
  ostrel::host::OutputFile file_;
  std::string buffer_;
  bool withTrip_;
};

}  // namespace ostrel::sim
