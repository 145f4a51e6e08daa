// The simulator's time series: one CSV row per written sample.
#pragma once

#include <string>

#include "output_file.hpp"
#include "simulation.hpp"

namespace ostrel::sim {

class CsvWriter {
 public:
  explicit CsvWriter(const std::string &path);
  void write(const Sample &sample);
  void commit() { file_.commit(); }

  static const char *header();

 private:
  OutputFile file_;
};

}  // namespace ostrel::sim
