// The adapter between the host's swap array and one controller instance: it
// runs the host's calls (status 0, 1, -1, -8, -9) and says how each went.
//
// A call that fails changes nothing: the controller, the time of the last
// step and the debug file stay as they were, and no record is written.
#pragma once

#include <memory>
#include <string>

#include "checkpoint.hpp"
#include "debug_log.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/supervisor.hpp"

namespace ostrel::discon {

// What aviFAIL and avcMSG say after a call.
struct Outcome {
  int fail = 0;         // 0 success, 1 warning, -1 fatal error
  std::string message;  // without the "Ostrel: " prefix; empty on success
};

// What the controller is given for one step, from the swap array.
struct Measurements {
  float time;
  float generatorSpeed;
  float rotorSpeed;
  float hubWindSpeed;
  double rotorSpeedRpm;  // from the record RotorSpeedSource names
  double windSpeed;
};

class Adapter {
 public:
  // `inFile` is accINFILE, read up to its null or record 50's length (null is
  // taken as empty).
  Outcome call(float *swap, const char *inFile);

 private:
  Outcome start(float *swap, const std::string &parameterFile);
  Outcome advance(float *swap);
  Outcome finish();
  Outcome save(const std::string &checkpointFile);
  Outcome restore(float *swap, const std::string &checkpointFile);

  Outcome start_at_host_operating_point(float *swap, const Measurements &m);
  Outcome step_and_write(float *swap, const Measurements &m);
  Outcome log_call(const float *swap, const Measurements &m, const ostrel::StepSignals &signals);
  Outcome supervise(const float *swap, const Measurements &m);
  void write_outputs(float *swap) const;

  // On the set of the parameter file's ParameterSet (the built-in set without one).
  std::unique_ptr<ostrel::Controller> controller_ = std::make_unique<ostrel::Controller>();
  // Beside the law with Supervisor on: its demands are the ones written. Its
  // limits are those of the controller's set.
  ostrel::Supervisor supervisor_{ostrel::default_supervisor_limits(controller_->parameters())};
  AdapterState state_;
  std::string parameterFile_;  // of the first call; empty after a restore
  DebugLog log_;
  bool running_ = false;  // between a first call (or a restore) and the final call
  bool finished_ = false;  // a final call ended the last run
  bool shared_ = false;   // a second first call came while running: two turbines on one copy
};

}  // namespace ostrel::discon
