// The optional debug file: a comment line naming the fingerprint of the
// controller's parameter set ("# ostrel parameter set 0123456789abcdef"),
// the column names, then a CSV line for every step with the measurements as
// the host gave them, the controller's inputs, its filtered signals, its
// commands, the demands written back and then every other signal of the step
// (debug_signal_columns.hpp, written from src/signals/step_signals.toml).
// Every number reads back to the same bits. Lines wait in a fixed buffer of
// the log and go to the file together, at the latest when the waiting lines
// span 0.98 s of simulated time, so a host that crashes leaves a file that
// ends less than one second of simulated time before its last call; a final
// call, a checkpoint and the library's unloading write every line.
//
// While open, the file is locked for this adapter alone: a second turbine
// whose parameter file names the same debug file is refused instead of
// writing lines into the first one's.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "debug_signal_columns.hpp"
#include "file_safety.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel::discon {

struct DebugRow {
  float time;                   // s, record 2
  float generatorSpeed;         // rad/s, record 20
  float rotorSpeed;             // rad/s, record 21
  float hubWindSpeed;           // m/s, record 27
  double rotorSpeedRpm;         // controller input
  double windSpeed;             // controller input, m/s
  double pitchCmdDeg;           // controller command
  double torqueCmd;             // controller command, rotor side, N m
  float pitchDemand;            // rad, records 42-45
  float generatorTorqueDemand;  // N m, record 47
  ostrel::StepSignals signals;  // of the step that gave the commands
  uint32_t supervisorTrip;      // 0 none, else the ostrel::Trip that tripped
};

// Where an opened debug file starts.
struct DebugStart {
  bool restart = false;  // false: a new file (header only)
  // On a restart: the file's length at the checkpoint; UINT64_MAX (a
  // checkpoint that did not record it) continues at the file's end.
  uint64_t length = 0;
  // With `contentsKnown`, the file is continued only when it is the one the
  // checkpoint was taken with: its first `length` bytes hash to `contents`
  // (FNV-1a 64). It is then cut back to `length`; a missing or empty file
  // begins anew; any other is refused and left as it is. Without (an older
  // checkpoint), a file at least `length` long is cut back there only where
  // a line ends, and a shorter one begins anew.
  bool contentsKnown = false;
  uint64_t contents = 0;
};

class DebugLog {
 public:
  DebugLog() = default;
  ~DebugLog();
  DebugLog(const DebugLog &) = delete;
  DebugLog &operator=(const DebugLog &) = delete;
  void swap(DebugLog &other) noexcept;

  // Opens `path` for writing the lines of a controller on the set of
  // `fingerprint`, refusing the parameter file, anything that is not a
  // regular file, an existing file that is not an Ostrel debug file and a
  // debug file another adapter holds. Empty string on success, else the
  // error.
  std::string open(const std::string &path, const std::string &parameterFile, DebugStart start, uint64_t fingerprint);
  bool is_open() const { return fd_ >= 0; }
  const std::string &path() const { return path_; }
  // Bytes of the file with every line written so far, the waiting ones included.
  uint64_t length() const { return length_ + waiting_; }

  // Empty string on success; after a failed write the log is closed.
  std::string write(const DebugRow &row);

  // Writes the waiting lines to the file. Empty string on success; after a
  // failed write the log is closed.
  std::string flush();

  // The FNV-1a 64 hash of the file's first length() bytes, the waiting lines
  // included, for a checkpoint to recognise the file by. Reads back only what
  // reached the file since the last call. Empty string on success, else the
  // error.
  std::string contents_hash(uint64_t &hash);

  // Writes the waiting lines and closes. Empty string on success, else the error.
  std::string close();

  // Waiting lines of more than this span of simulated time go to the file.
  static constexpr float kLongestWait = 0.98f;  // s

 private:
  // a shortest float takes at most 15 characters, a binary64 24, an int32 11
  static constexpr std::size_t kLongestLine = (13 + kDebugSignalColumns) * 32;
  static constexpr std::size_t kBufferBytes = 64 * kLongestLine;  // a full buffer is written early

  std::string start_file(DebugStart start, uint64_t existing);
  std::string continue_file(DebugStart start, uint64_t existing, uint64_t &at);
  bool hash_file_through(uint64_t end, char *scratch, std::size_t scratchBytes);
  bool append(const char *text, std::size_t count);
  std::string write_waiting(float time);

  bool starts_with(uint64_t size, const std::string &text);
  bool is_debug_file(uint64_t size);

  int fd_ = -1;
  std::string path_;
  std::string header_;  // the fingerprint line and the column names
  uint64_t length_ = 0;
  std::size_t waiting_ = 0;        // bytes of lines in buffer_, not yet in the file
  float writtenThrough_ = -INFINITY;  // time of the last line in the file; -inf: none yet
  float lastTime_ = 0.0f;          // time of the last line taken
  uint64_t hashedThrough_ = 0;     // bytes of the file that hashed_ covers
  uint64_t hashed_ = 0;            // FNV-1a 64 of those bytes
  char buffer_[kBufferBytes];
};

}  // namespace ostrel::discon
