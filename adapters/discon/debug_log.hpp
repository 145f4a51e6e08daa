// The optional debug file: a CSV line for every step with the measurements as
// the host gave them, the controller's inputs, its filtered signals, its
// commands and the demands written back. Every number reads back to the same
// bits; each line is flushed, so a simulation that stops keeps its log.
#pragma once

#include <fstream>
#include <string>

namespace ostrel_discon {

struct DebugRow {
  float time;                   // s, record 2
  float generatorSpeed;         // rad/s, record 20
  float rotorSpeed;             // rad/s, record 21
  float hubWindSpeed;           // m/s, record 27
  double rotorSpeedRpm;         // controller input
  double windSpeed;             // controller input, m/s
  double filteredRotorSpeedRpm; // notch cascade output
  double filteredWindSpeed;     // low-pass output, m/s
  double pitchCmdDeg;           // controller command
  double torqueCmd;             // controller command, rotor side, N m
  float pitchDemand;            // rad, records 42-45
  float generatorTorqueDemand;  // N m, record 47
};

class DebugLog {
 public:
  // Creates the file with its header line, or with `append` continues an
  // existing one (a restart). Empty string on success, else the error.
  std::string open(const std::string &path, bool append);
  bool is_open() const { return out_.is_open(); }
  const std::string &path() const { return path_; }

  // Empty string on success; after a failed write the log is closed.
  std::string write(const DebugRow &row);

  // Empty string on success, else the error.
  std::string close();

 private:
  std::ofstream out_;
  std::string path_;
};

}  // namespace ostrel_discon
