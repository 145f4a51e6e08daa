/*
 * Serves one call of the host's controller interface: record 1 of the swap array picks the
 * handler, and the handler answers with an Outcome and demands written back into the same array. A
 * run goes start, then advance for each step, then finish; save needs a started run, while restore
 * can begin one by itself. start and advance check the interval and the measurements before they
 * touch the controller, then share step_and_write. running_, state_, controller_ and log_ carry
 * the run from call to call. The error helpers return an empty string when there is nothing to
 * report.
 */
#include "adapter.hpp"

#include <cmath>
#include <utility>

#include "call_timing.hpp"
#include "conversions.hpp"
#include "law/conditioning.hpp"
#include "number_text.hpp"
#include "parameter_file.hpp"
#include "swap_records.hpp"

namespace ostrel_discon {

namespace {

// The number is handed to the host as aviFAIL: 0 for success, 1 for a warning after which the run
// goes on, -1 for an error that should end it.
Outcome success() { return {}; }
Outcome warning(std::string text) { return {1, std::move(text)}; }
Outcome fatal(std::string text) { return {-1, std::move(text)}; }

// Hosts pass Fortran strings with the length in a record, sometimes with and
// sometimes without the null; the null is what counts. Trailing blanks are
// Fortran padding.
std::string host_string(const char *text) {
  // A null pointer becomes an empty name, so the handlers have one case to test; a name of blanks
  // alone ends up empty too.
  std::string s = text == nullptr ? "" : text;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.pop_back();
  }
  return s;
}

enum class Status { First, Step, Final, Checkpoint, Restart, Unknown };

// Record 1 holds a whole number; anything else is no status.
Status status_of(float record) {
  const struct {
    float value;
    Status status;
  } known[] = {{0.0f, Status::First},       {1.0f, Status::Step},     {-1.0f, Status::Final},
               {-8.0f, Status::Checkpoint}, {-9.0f, Status::Restart}};
  for (const auto &k : known) {
    // Equal means neither below nor above. NaN passes both of those tests, so without isnan it
    // would match the first entry and count as a first call. 0.5 matches no entry and gives
    // Unknown.
    if (!(record < k.value) && !(record > k.value) && !std::isnan(record)) {
      return k.status;
    }
  }
  return Status::Unknown;
}

std::string period_error(const float *swap) {
  const float period = read_record(swap, record::CommunicationInterval);
  if (is_control_period(period)) {
    return "";
  }
  return "the communication interval (record 3) is " + float_text(period) +
         " s; the controller's gains hold for 0.01 s only: set the simulator's controller time step to 0.01 s";
}

Measurements read_measurements(const float *swap, const Settings &settings) {
  Measurements m{};
  m.time = read_record(swap, record::Time);
  m.generatorSpeed = read_record(swap, record::GeneratorSpeed);
  m.rotorSpeed = read_record(swap, record::RotorSpeed);
  m.hubWindSpeed = read_record(swap, record::HubWindSpeed);
  // The settings choose which record drives the controller. The raw floats stay in Measurements
  // beside the derived doubles, for the error messages and the debug row.
  const double omega = settings.rotorSpeedSource == RotorSpeedSource::Generator
                           ? rotor_from_generator_speed(m.generatorSpeed, settings.gearboxRatio)
                           : static_cast<double>(m.rotorSpeed);
  m.rotorSpeedRpm = rpm_from_rad_per_s(omega);
  m.windSpeed = static_cast<double>(m.hubWindSpeed);
  return m;
}

// The control law would carry a NaN or an infinity in its filters for good:
// stop instead, naming the signal.
std::string measurement_error(const Measurements &m, const Settings &settings) {
  // Time goes first because the messages below quote it.
  if (!std::isfinite(m.time)) {
    return "the time (record 2) is " + float_text(m.time) + "; stopping the simulation";
  }
  const char *what = nullptr;
  float value = 0.0f;
  // Tests the derived speed, so it covers the record the settings selected. A NaN in the other
  // speed record does not stop the run; it goes no further than the debug row.
  if (!std::isfinite(m.rotorSpeedRpm)) {
    const bool generator = settings.rotorSpeedSource == RotorSpeedSource::Generator;
    what = generator ? "the generator speed (record 20)" : "the rotor speed (record 21)";
    value = generator ? m.generatorSpeed : m.rotorSpeed;
  } else if (!std::isfinite(m.windSpeed)) {
    what = "the hub wind speed (record 27)";
    value = m.hubWindSpeed;
  } else {
    return "";
  }
  return std::string(what) + " is " + float_text(value) + " at time " + float_text(m.time) +
         " s; stopping the simulation, since the controller would carry it in its filters for good";
}

std::string timing_error(CallTiming timing, float lastStepTime, float time) {
  const std::string span = "from " + float_text(lastStepTime) + " s to " + float_text(time) + " s";
  switch (timing) {
    case CallTiming::TooLate:
      return "the time advanced " + span +
             " since the last step, more than one and a half control periods (0.015 s): the controller must be "
             "called every 0.01 s";
    case CallTiming::WentBack:
      return "the time went back " + span + "; to go back, restart from a checkpoint (status -9)";
    case CallTiming::Unresolvable:
      return "at time " + float_text(time) +
             " s the single-precision time record no longer resolves the 0.01 s control period";
    // NextStep and Repeat are no errors; advance deals with them before it asks for a text.
    default:
      return "";
  }
}

// The conditioning of the coming step, run on a copy of the states: what the
// controller will filter, for the debug file only.
ostrel::Conditioned preview_conditioning(const ostrel::Controller &c, const Measurements &m) {
  // Has to run before the controller's own step: afterwards the states already include this
  // sample, and the preview would filter it a second time.
  Ostrel_States copy = c.dw;
  return ostrel::condition(m.rotorSpeedRpm, m.windSpeed, copy);
}

}  // namespace

Outcome Adapter::call(float *swap, const char *inFile) {
  switch (status_of(read_record(swap, record::Status))) {
    case Status::First:
      return start(swap, host_string(inFile));
    case Status::Step:
      return advance(swap);
    case Status::Final:
      return finish();
    case Status::Checkpoint:
      return save(host_string(inFile));
    case Status::Restart:
      return restore(swap, host_string(inFile));
    case Status::Unknown:
      break;
  }
  // Reached for a record that matches no known status, NaN and fractions included.
  return fatal("unknown status " + float_text(read_record(swap, record::Status)) +
               " in record 1 (the adapter knows 0, 1, -1, -8 and -9)");
}

Outcome Adapter::start(float *swap, const std::string &parameterFile) {
  // running_ is still true when no final call came in between. Going on would reset a controller
  // that another turbine may be using.
  if (running_) {
    return fatal(
        "a second first call (status 0) without a final call (status -1) in between: two turbines are sharing one "
        "loaded copy of the controller library. Give every turbine its own copy of the library file, under a name "
        "of its own");
  }
  std::string error = period_error(swap);
  if (!error.empty()) {
    return fatal(error);
  }
  // Read into a local: state_ keeps its old settings until every check has passed.
  Settings settings;
  if (!parameterFile.empty()) {
    error = read_parameter_file(parameterFile, settings);
    if (!error.empty()) {
      return fatal(error);
    }
  }
  // Comes after the parameter file, since the speed source and the gearbox ratio decide how the
  // records are read.
  const Measurements m = read_measurements(swap, settings);
  error = measurement_error(m, settings);
  if (!error.empty()) {
    return fatal(error);
  }
  if (!settings.debugFile.empty()) {
    error = log_.open(settings.debugFile, false);
    if (!error.empty()) {
      return fatal(error + " (DebugFile of " + parameterFile + ")");
    }
  }

  // A fresh controller: load-time records, then initialization.
  controller_.u = Ostrel_Inputs{};
  controller_.y = Ostrel_Outputs{};
  controller_.dw = Ostrel_States{};
  controller_.initialize();
  state_.settings = settings;
  running_ = true;
  // The first call steps as well, so the host gets demands at once and lastStepTime is set for the
  // timing check of the next call.
  Outcome outcome = step_and_write(swap, m);
  // The test of fail keeps this notice from replacing a warning the step has already returned.
  if (outcome.fail == 0 && parameterFile.empty()) {
    outcome = warning("no parameter file named: running with the defaults (GearboxRatio 1, RotorSpeedSource "
                      "rotor, no debug file)");
  }
  return outcome;
}

Outcome Adapter::advance(float *swap) {
  if (!running_) {
    return fatal("a step (status 1) before the first call (status 0) or after the final call (status -1)");
  }
  std::string error = period_error(swap);
  if (!error.empty()) {
    return fatal(error);
  }
  const Measurements m = read_measurements(swap, state_.settings);
  error = measurement_error(m, state_.settings);
  if (!error.empty()) {
    return fatal(error);
  }
  // m.time is known to be finite here, which classify_call needs for its subtraction.
  const CallTiming timing = classify_call(state_.lastStepTime, m.time);
  // Stepping again would move the filters and integrators twice for one period. lastStepTime stays
  // as it is, so several repeats in a row are still measured from the step itself.
  if (timing == CallTiming::Repeat) {
    write_outputs(swap);  // the same step again: the previous demands
    return success();
  }
  if (timing != CallTiming::NextStep) {
    return fatal(timing_error(timing, state_.lastStepTime, m.time));
  }
  return step_and_write(swap, m);
}

Outcome Adapter::finish() {
  // Cleared before the log is closed, so a failed close gives a warning but the library can still
  // take a new first call.
  running_ = false;
  const std::string error = log_.close();
  return error.empty() ? success() : warning(error);
}

Outcome Adapter::save(const std::string &checkpointFile) {
  if (!running_) {
    return fatal("a checkpoint (status -8) before the first call (status 0): there is no controller state to write");
  }
  if (checkpointFile.empty()) {
    return fatal("a checkpoint (status -8) without a file name in the input file name argument");
  }
  const std::string error = write_checkpoint(checkpointFile, state_, controller_);
  return error.empty() ? success() : fatal(error);
}

// Does not ask for running_, because a restart may be the first call a newly loaded library gets.
// The file and the log are opened into locals first: an error returns with the current controller,
// state and log unchanged.
Outcome Adapter::restore(float *swap, const std::string &checkpointFile) {
  if (checkpointFile.empty()) {
    return fatal("a restart (status -9) without a file name in the input file name argument");
  }
  Snapshot snapshot;
  std::string error = read_checkpoint(checkpointFile, snapshot);
  if (!error.empty()) {
    return fatal(error);
  }
  DebugLog log;
  if (!snapshot.adapter.settings.debugFile.empty()) {
    error = log.open(snapshot.adapter.settings.debugFile, true);  // the restarted run continues the log
    if (!error.empty()) {
      return fatal(error);
    }
  }

  // The old log is closed before the swap, and the new stream then takes its place. When the
  // checkpoint names no debug file, the swap leaves log_ closed.
  log_.close();
  std::swap(log_, log);
  restore_controller(snapshot, controller_);
  state_ = snapshot.adapter;
  running_ = true;
  // Needs the restored state_ as well as controller_, since the torque demand uses the gearbox
  // ratio. The demands come from the saved commands, without a step.
  write_outputs(swap);
  return success();
}

Outcome Adapter::step_and_write(float *swap, const Measurements &m) {
  // The preview costs a copy of the states and a filter pass, so it is skipped when no log is
  // open; the row then holds zeros, which write ignores.
  const ostrel::Conditioned filtered = log_.is_open() ? preview_conditioning(controller_, m) : ostrel::Conditioned{};
  controller_.step(m.rotorSpeedRpm, m.windSpeed);
  state_.lastStepTime = m.time;
  write_outputs(swap);

  const DebugRow row{m.time,
                     m.generatorSpeed,
                     m.rotorSpeed,
                     m.hubWindSpeed,
                     m.rotorSpeedRpm,
                     m.windSpeed,
                     filtered.filteredRotorSpeed,
                     filtered.filteredWindSpeed,
                     controller_.y.PitchCmd,
                     controller_.y.TorqueCmd,
                     read_record(swap, record::CollectivePitchDemand),
                     read_record(swap, record::GeneratorTorqueDemand)};
  // The demands are already in the swap array, so a log that fails gives a warning and the
  // simulation goes on. The log closes itself on failure, so later steps do not repeat the
  // warning.
  const std::string error = log_.write(row);
  return error.empty() ? success() : warning(error);
}

void Adapter::write_outputs(float *swap) const {
  // The individual blade demands and the collective one get the same value, so the host may use
  // either kind of pitch control.
  const float pitch = pitch_demand_rad(controller_.y.PitchCmd);
  write_record(swap, record::GeneratorContactor, 1.0f);
  write_record(swap, record::ShaftBrake, 0.0f);
  write_record(swap, record::PitchDemandBlade1, pitch);
  write_record(swap, record::PitchDemandBlade2, pitch);
  write_record(swap, record::PitchDemandBlade3, pitch);
  write_record(swap, record::CollectivePitchDemand, pitch);
  write_record(swap, record::GeneratorTorqueDemand,
               generator_torque_demand(controller_.y.TorqueCmd, state_.settings.gearboxRatio));
  write_record(swap, record::YawRateDemand, 0.0f);
  write_record(swap, record::PitchOverride, 0.0f);
  write_record(swap, record::TorqueOverride, 0.0f);
  write_record(swap, record::LoggingChannels, 0.0f);
}

}  // namespace ostrel_discon
