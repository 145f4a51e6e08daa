// A host as aeroelastic simulators that load a Bladed-style controller DLL
// drive it: a single-precision swap array numbered from 1, the record-129
// array size, the status sequence 0, 1, ..., -1 (with -8 and -9 on demand),
// record 49 with the message buffer's size and records 50 and 51 with the
// string lengths, with or without the +1 for the null.
//
// Every record the adapter does not own holds a sentinel of its own; every
// call checks that those records, the bytes after the message's null and
// beyond the buffer, and the channel-name string stay untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "discon.h"

namespace ostrel::discon::testing {

struct HostConventions {
  int arraySize = 3300;        // the extended interface's array; record 129 holds it
  int messageCapacity = 1024;  // record 49
  bool lengthsCountNull = true;  // records 50 and 51: length + 1, or the length alone
};

// What a turbine's sensors give at one call.
struct Measurements {
  float time;            // s
  float generatorSpeed;  // rad/s
  float rotorSpeed;      // rad/s
  float hubWindSpeed;    // m/s
};

// A deterministic turbine run: measurements at step k (time t0 + k * 0.01 s,
// accumulated in binary64 as hosts do, then stored as float).
Measurements turbine_run(int step, double startTime, double gearboxRatio);

struct CallResult {
  int fail = 0;
  std::string message;
  std::vector<float> before;  // the swap array before the call
  std::vector<float> after;
};

// The records the adapter writes.
const std::vector<int> &output_records();

class HostEmulator {
 public:
  explicit HostEmulator(DisconFunction *discon, HostConventions conventions = {});

  void set_measurements(const Measurements &m);
  CallResult call(int status, const std::string &inFile = "");
  // A call with the status record set to any value.
  CallResult call_with_status_record(float status, const std::string &inFile = "");
  // A call with accINFILE as the host's own buffer and record 50 as given.
  CallResult call_with_in_file_buffer(int status, const char *inFile, float lengthRecord);

  float record(int number) const { return swap_[static_cast<std::size_t>(number - 1)]; }
  void set_record(int number, float value) { swap_[static_cast<std::size_t>(number - 1)] = value; }
  uint32_t record_bits(int number) const;
  // From now on the blades report this pitch (records 4, 33, 34), whatever
  // the demand: a stuck actuator, or NaN for a lost sensor.
  void hold_blade_pitch(float pitchRad);

 private:
  CallResult call_with_buffers(const char *inFile);
  void check_untouched(const CallResult &r, const std::vector<char> &message, const std::vector<char> &outName) const;

  DisconFunction *discon_;
  HostConventions conventions_;
  std::vector<float> swap_;
  bool pitchHeld_ = false;
};

// The sentinel a record holds until the host or the adapter writes it.
float sentinel(int number);
bool same_bits(float a, float b);

}  // namespace ostrel::discon::testing
