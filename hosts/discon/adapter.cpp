#include "adapter.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "call_timing.hpp"
#include "conversions.hpp"
#include "law_limits.hpp"
#include "ostrel/parameter_file.hpp"
#include "hosts/common/number_text.hpp"
#include "parameter_file.hpp"
#include "swap_records.hpp"

using ostrel::host::double_text;
using ostrel::host::float_text;

namespace ostrel::discon {

namespace {

Outcome success() { return {}; }
Outcome warning(std::string text) { return {1, std::move(text)}; }
Outcome fatal(std::string text) { return {-1, std::move(text)}; }

// An outcome that also warns of `text` (nothing when empty); a fatal error stays as it is.
Outcome and_warning(Outcome outcome, const std::string &text) {
  if (outcome.fail < 0 || text.empty()) {
    return outcome;
  }
  outcome.message = outcome.message.empty() ? text : outcome.message + "; " + text;
  outcome.fail = 1;
  return outcome;
}

// Hosts pass Fortran strings with the length in record 50, sometimes with and
// sometimes without the null: the string ends at its null or after that many
// characters, whichever comes first, and nothing beyond is read. A length
// record that is no length gives no string. Trailing blanks are Fortran
// padding.
constexpr float kLongestString = 65536.0f;

// Whether record 50 gives a length of at least one character.
bool names_a_length(float lengthRecord) { return lengthRecord >= 1.0f && lengthRecord <= kLongestString; }

std::string host_string(const char *text, float lengthRecord) {
  if (text == nullptr || !names_a_length(lengthRecord)) {
    return "";
  }
  const auto limit = static_cast<std::size_t>(lengthRecord);
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') {
    ++length;
  }
  std::string s(text, length);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.pop_back();
  }
  return s;
}

// A name whose length record says there is none: the host's records are out
// of step with its string, and a named parameter file or checkpoint would be
// passed over. Only the first character is looked at, since record 50 allows
// no more; a null or a blank there is an empty (or Fortran-padded) name.
std::string in_file_length_error(const char *text, float lengthRecord) {
  if (text == nullptr || names_a_length(lengthRecord) || text[0] == '\0' || text[0] == ' ') {
    return "";
  }
  return "the input file name (accINFILE) is not empty, but its length in record 50 is " + float_text(lengthRecord) +
         ": the host's record 50 must hold the name's length (the adapter reads no more of the name than it says)";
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
    if (!(record < k.value) && !(record > k.value) && !std::isnan(record)) {
      return k.status;
    }
  }
  return Status::Unknown;
}

// Only built when record 3 is not the controller's period.
std::string period_error(float period) {
  return "the communication interval (record 3) is " + float_text(period) +
         " s; the controller's gains hold for 0.01 s only: set the simulator's controller time step to 0.01 s";
}

Measurements read_measurements(const float *swap, const Settings &settings) {
  Measurements m{};
  m.time = read_record(swap, record::Time);
  m.generatorSpeed = read_record(swap, record::GeneratorSpeed);
  m.rotorSpeed = read_record(swap, record::RotorSpeed);
  m.hubWindSpeed = read_record(swap, record::HubWindSpeed);
  const double omega = settings.rotorSpeedSource == RotorSpeedSource::Generator
                           ? rotor_from_generator_speed(m.generatorSpeed, settings.gearboxRatio)
                           : static_cast<double>(m.rotorSpeed);
  m.rotorSpeedRpm = rpm_from_rad_per_s(omega);
  m.windSpeed = static_cast<double>(m.hubWindSpeed);
  return m;
}

// The control law would carry a NaN or an infinity in its filters for good:
// such a call stops, naming the signal (measurement_error).
bool measurements_finite(const Measurements &m) {
  return std::isfinite(m.time) && std::isfinite(m.rotorSpeedRpm) && std::isfinite(m.windSpeed);
}

// Empty when the measurements are finite, else the message naming the first
// signal that is not.
std::string measurement_error(const Measurements &m, const Settings &settings) {
  if (!std::isfinite(m.time)) {
    return "the time (record 2) is " + float_text(m.time) + "; stopping the simulation";
  }
  const char *what = nullptr;
  float value = 0.0f;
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

// The records the host start reads besides the measurements.
std::string operating_point_error(const float *swap) {
  const struct {
    int number;
    const char *what;
  } records[] = {{record::BladePitch1, "the blade 1 pitch (record 4)"},
                 {record::BladePitch2, "the blade 2 pitch (record 33)"},
                 {record::BladePitch3, "the blade 3 pitch (record 34)"},
                 {record::MeasuredGeneratorTorque, "the measured generator torque (record 23)"}};
  for (const auto &r : records) {
    const float value = read_record(swap, r.number);
    if (!std::isfinite(value)) {
      return std::string(r.what) + " is " + float_text(value) +
             " at the first call; the controller starts from the host's operating point (StartMode host)";
    }
  }
  return "";
}

// The collective pitch the host measures, degrees: the mean of the blades.
double measured_pitch_deg(const float *swap) {
  const double sum = (static_cast<double>(read_record(swap, record::BladePitch1)) +
                      static_cast<double>(read_record(swap, record::BladePitch2))) +
                     static_cast<double>(read_record(swap, record::BladePitch3));
  return pitch_deg_from_rad(sum / 3.0);
}

// The warning of a start pitch the law could not hold, empty when it could.
std::string start_pitch_warning(const float *swap, double measuredDeg, double startDeg, const LawLimits &limits) {
  if (!(measuredDeg < startDeg) && !(measuredDeg > startDeg)) {
    return "";
  }
  return "the blade pitch at the first call (records 4, 33, 34: " + float_text(read_record(swap, record::BladePitch1)) +
         ", " + float_text(read_record(swap, record::BladePitch2)) + ", " +
         float_text(read_record(swap, record::BladePitch3)) + " rad, a mean of " + double_text(measuredDeg) +
         " degrees) is outside the law's pitch range, " + double_text(limits.lowestMinimumPitchDeg) + " to " +
         double_text(limits.maxPitchDeg) + " degrees: the controller starts from " + double_text(startDeg) +
         " degrees (are the records in radians?)";
}

// The warning of a start torque the law could not hold, empty when it could.
std::string start_torque_warning(float record23, double ratio, double measuredNm, double startNm,
                                 const LawLimits &limits) {
  if (!(measuredNm < startNm) && !(measuredNm > startNm)) {
    return "";
  }
  return "the measured generator torque (record 23) " + float_text(record23) + " N m times GearboxRatio " +
         double_text(ratio) + " is " + double_text(measuredNm) + " N m, outside the law's torque range, " +
         double_text(limits.torqueMinNm) + " to " + double_text(limits.torqueMaxNm) +
         " N m: the controller starts from " + double_text(startNm) + " N m";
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
    default:
      return "";
  }
}

// Only built on the call that trips.
std::string trip_message(const ostrel::Supervisor &s, const Measurements &m, double measuredPitchDeg) {
  const ostrel::SupervisorLimits &l = s.limits();
  return std::string("the supervisor tripped on ") + ostrel::trip_name(s.trip()) + " at time " + float_text(m.time) +
         " s (rotor speed " + double_text(m.rotorSpeedRpm) + " rpm, measured pitch " + double_text(measuredPitchDeg) +
         " deg): shutting down for the rest of the run, pitch towards " + double_text(l.featherPitchDeg) + " deg at " +
         double_text(l.pitchRateDegPerStep) + " deg and torque to 0 at " + double_text(l.torqueRateNmPerStep) +
         " N m per " + double_text(l.period) + " s step (at once below " + double_text(s.thresholds().disconnectSpeedRpm) + " rpm)";
}

// A fresh controller on the set the file at `setFile` holds, or on the
// built-in set when it is empty. Empty string on success, else the reader's
// message (file, line, key).
std::string controller_on(const std::string &setFile, std::unique_ptr<ostrel::Controller> &controller) {
  if (setFile.empty()) {
    controller = std::make_unique<ostrel::Controller>();
    return "";
  }
  ostrel::ParameterSet set;
  std::string error;
  if (!ostrel::read_parameter_set(setFile, set, error)) {
    return error;
  }
  controller = std::make_unique<ostrel::Controller>(set);
  return "";
}

}  // namespace

Outcome Adapter::call(float *swap, const char *inFile) {
  const float status = read_record(swap, record::Status);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
  if (status == 1.0f) {  // the step, as status_of() reads it: every call but a handful
    return advance(swap);
  }
#pragma GCC diagnostic pop
  const float inFileLength = read_record(swap, record::InFileLength);
  const Status kind = status_of(status);
  if (kind == Status::First || kind == Status::Checkpoint || kind == Status::Restart) {
    const std::string error = in_file_length_error(inFile, inFileLength);
    if (!error.empty()) {
      return fatal(error);
    }
  }
  switch (kind) {
    case Status::First:
      return start(swap, host_string(inFile, inFileLength));
    case Status::Step:
      return advance(swap);
    case Status::Final:
      return finish();
    case Status::Checkpoint:
      return save(host_string(inFile, inFileLength));
    case Status::Restart:
      return restore(swap, host_string(inFile, inFileLength));
    case Status::Unknown:
      break;
  }
  return fatal("unknown status " + float_text(status) +
               " in record 1 (the adapter knows 0, 1, -1, -8 and -9)");
}

const char *const kSharedCopy =
    "two turbines are sharing one loaded copy of the controller library. Give every turbine its own copy of the "
    "library file, under a name of its own (a symbolic or hard link is the same loaded copy)";

Outcome Adapter::start(float *swap, const std::string &parameterFile) {
  if (running_) {
    // From now on no turbine gets demands from this copy: whose would they be?
    shared_ = true;
    return fatal(std::string("a second first call (status 0) without a final call (status -1) in between: ") +
                 kSharedCopy);
  }
  const float period = read_record(swap, record::CommunicationInterval);
  if (!is_control_period(period)) {
    return fatal(period_error(period));
  }
  std::string error;
  Settings settings;
  if (!parameterFile.empty()) {
    error = read_parameter_file(parameterFile, settings);
    if (!error.empty()) {
      return fatal(error);
    }
  }
  std::unique_ptr<ostrel::Controller> controller;
  error = controller_on(settings.parameterSet, controller);
  if (!error.empty()) {
    return fatal(error + " (ParameterSet of " + parameterFile + ")");
  }
  const Measurements m = read_measurements(swap, settings);
  error = measurement_error(m, settings);
  if (error.empty() && settings.startMode == StartMode::Host) {
    error = operating_point_error(swap);
  }
  if (!error.empty()) {
    return fatal(error);
  }
  if (!settings.debugFile.empty()) {
    error = log_.open(settings.debugFile, parameterFile, DebugStart{}, controller->fingerprint());
    if (!error.empty()) {
      return fatal(error + " (DebugFile of " + parameterFile + ")");
    }
  }

  // A fresh controller on its set: load-time records, then initialization.
  controller_ = std::move(controller);
  controller_->initialize();
  supervisor_ = ostrel::Supervisor(ostrel::default_supervisor_limits(controller_->parameters()));
  state_.settings = settings;
  parameterFile_ = parameterFile;
  running_ = true;
  finished_ = false;
  Outcome outcome = settings.startMode == StartMode::Host ? start_at_host_operating_point(swap, m)
                                                          : step_and_write(swap, m);
  if (parameterFile.empty()) {
    outcome = and_warning(outcome, "no parameter file named: running with the defaults (GearboxRatio 1, "
                                   "RotorSpeedSource rotor, no debug file)");
  }
  return outcome;
}

Outcome Adapter::advance(float *swap) {
  if (!running_) {
    return fatal(finished_ ? "a step (status 1) after the final call (status -1): the simulation has ended"
                           : "a step (status 1) before the first call (status 0)");
  }
  if (shared_) {
    return fatal(std::string("no more demands after a second first call: ") + kSharedCopy);
  }
  const float period = read_record(swap, record::CommunicationInterval);
  if (!is_control_period(period)) {
    return fatal(period_error(period));
  }
  const Measurements m = read_measurements(swap, state_.settings);
  if (!measurements_finite(m)) {
    return fatal(measurement_error(m, state_.settings));
  }
  const CallTiming timing = classify_call(state_.lastStepTime, m.time);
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
  running_ = false;
  finished_ = true;
  shared_ = false;
  const std::string error = log_.close();
  return error.empty() ? success() : warning(error);
}

Outcome Adapter::save(const std::string &checkpointFile) {
  if (!running_) {
    return fatal(finished_ ? "a checkpoint (status -8) after the final call (status -1): the simulation has ended, "
                             "so there is no running controller to write (take checkpoints before the final call)"
                           : "a checkpoint (status -8) before the first call (status 0): there is no controller "
                             "state to write");
  }
  if (shared_) {
    return fatal(std::string("no checkpoint after a second first call: ") + kSharedCopy);
  }
  if (checkpointFile.empty()) {
    return fatal("a checkpoint (status -8) without a file name in the input file name argument");
  }
  // the debug file's length with every line so far; they reach the file
  // once the checkpoint is written (a refused checkpoint changes no file)
  state_.debugFileLength = log_.length();
  std::string error = log_.contents_hash(state_.debugFileContents);
  if (!error.empty()) {
    return fatal(error);
  }
  state_.supervisor = supervisor_.state();
  const std::vector<NamedFile> ownFiles = {{parameterFile_, "parameter file"},
                                           {log_.path(), "debug file"},
                                           {state_.settings.parameterSet, "parameter set file"}};
  error = write_checkpoint(checkpointFile, state_, *controller_, ownFiles);
  if (!error.empty()) {
    return fatal(error);
  }
  const std::string unwritten = log_.flush();
  return unwritten.empty() ? success() : warning(unwritten);
}

Outcome Adapter::restore(float *swap, const std::string &checkpointFile) {
  if (checkpointFile.empty()) {
    return fatal("a restart (status -9) without a file name in the input file name argument");
  }
  Checkpoint checkpoint;
  std::string error = read_checkpoint(checkpointFile, checkpoint);
  if (!error.empty()) {
    return fatal(error);
  }
  // the set read again: a restart runs on the one the checkpoint was taken on
  std::unique_ptr<ostrel::Controller> controller;
  error = controller_on(checkpoint.adapter.settings.parameterSet, controller);
  if (!error.empty()) {
    return fatal(error + " (ParameterSet of the checkpoint " + checkpointFile + ")");
  }
  error = restore_controller(checkpointFile, checkpoint, *controller);
  if (!error.empty()) {
    return fatal(error);
  }
  const std::string &debugFile = checkpoint.adapter.settings.debugFile;
  if (log_.is_open() && same_file(log_.path(), debugFile)) {
    log_.close();  // the restarted run continues this very file: let go of its lock
  }
  DebugLog log;
  if (!debugFile.empty()) {
    const DebugStart start{true, checkpoint.adapter.debugFileLength, checkpoint.debugFileContentsKnown,
                           checkpoint.adapter.debugFileContents};
    error = log.open(debugFile, "", start, controller->fingerprint());
    if (!error.empty()) {
      return fatal(error + " (restart from " + checkpointFile + ")");
    }
  }

  log_.close();
  log_.swap(log);
  controller_ = std::move(controller);
  state_ = checkpoint.adapter;
  supervisor_ = ostrel::Supervisor(ostrel::default_supervisor_limits(controller_->parameters()));
  supervisor_.restore(state_.supervisor);
  parameterFile_.clear();
  running_ = true;
  finished_ = false;
  write_outputs(swap);
  return success();
}

// The first call's demands are the host's own pitch and a torque to match:
// the law's first step is the next call's. A pitch or torque outside the
// law's range (degrees passed as radians, a torque in other units) starts
// from the nearest the law can hold, with a warning, never from beyond.
Outcome Adapter::start_at_host_operating_point(float *swap, const Measurements &m) {
  const LawLimits limits = law_limits(controller_->parameters());
  const double measuredPitch = measured_pitch_deg(swap);
  const float torqueRecord = read_record(swap, record::MeasuredGeneratorTorque);
  const double measuredTorque = rotor_torque(torqueRecord, state_.settings.gearboxRatio);
  // 0 (of either sign) stays: the host knows no torque, the law chooses its least
  const double torque = std::fpclassify(measuredTorque) == FP_ZERO
                            ? measuredTorque
                            : clamped(measuredTorque, limits.torqueMinNm, limits.torqueMaxNm);
  const ostrel::OperatingPoint point{m.rotorSpeedRpm, m.windSpeed,
                                     clamped(measuredPitch, limits.lowestMinimumPitchDeg, limits.maxPitchDeg), torque};
  const ostrel::OperatingPointStart start = controller_->start_at(point);
  supervisor_.begin_at({controller_->outputs().PitchCmd, controller_->outputs().TorqueCmd});
  state_.lastStepTime = m.time;
  write_outputs(swap);
  Outcome outcome = log_call(swap, m, start.signals);
  outcome = and_warning(outcome, start_pitch_warning(swap, measuredPitch, point.pitchDeg, limits));
  if (std::fpclassify(measuredTorque) != FP_ZERO) {
    outcome = and_warning(outcome, start_torque_warning(torqueRecord, state_.settings.gearboxRatio, measuredTorque,
                                                        start.torqueNm, limits));
  }
  return outcome;
}

Outcome Adapter::step_and_write(float *swap, const Measurements &m) {
  const ostrel::StepResult result = controller_->step(m.rotorSpeedRpm, m.windSpeed);
  state_.lastStepTime = m.time;
  const Outcome supervised = supervise(swap, m);
  write_outputs(swap);
  const Outcome logged = log_call(swap, m, result.signals);
  return supervised.fail != 0 ? supervised : logged;
}

// After the law's step: the supervisor's check of it, a warning on the call
// that trips.
Outcome Adapter::supervise(const float *swap, const Measurements &m) {
  if (!state_.settings.supervisor) {
    return success();
  }
  const bool wasTripped = supervisor_.tripped();
  const double pitchDeg = measured_pitch_deg(swap);
  supervisor_.supervise({m.rotorSpeedRpm, m.windSpeed, pitchDeg, true},
                        {controller_->outputs().PitchCmd, controller_->outputs().TorqueCmd});
  if (wasTripped || !supervisor_.tripped()) {
    return success();
  }
  return warning(trip_message(supervisor_, m, pitchDeg));
}

Outcome Adapter::log_call(const float *swap, const Measurements &m, const ostrel::StepSignals &signals) {
  if (!log_.is_open()) {
    return success();
  }
  const DebugRow row{m.time,
                     m.generatorSpeed,
                     m.rotorSpeed,
                     m.hubWindSpeed,
                     m.rotorSpeedRpm,
                     m.windSpeed,
                     controller_->outputs().PitchCmd,
                     controller_->outputs().TorqueCmd,
                     read_record(swap, record::CollectivePitchDemand),
                     read_record(swap, record::GeneratorTorqueDemand),
                     signals,
                     static_cast<uint32_t>(supervisor_.trip())};
  const std::string error = log_.write(row);
  return error.empty() ? success() : warning(error);
}

void Adapter::write_outputs(float *swap) const {
  const Ostrel_Outputs &law = controller_->outputs();
  const ostrel::Commands demands =
      state_.settings.supervisor ? supervisor_.demands() : ostrel::Commands{law.PitchCmd, law.TorqueCmd};
  const float pitch = pitch_demand_rad(demands.pitchDeg);
  write_record(swap, record::GeneratorContactor, 1.0f);
  write_record(swap, record::ShaftBrake, 0.0f);
  write_record(swap, record::PitchDemandBlade1, pitch);
  write_record(swap, record::PitchDemandBlade2, pitch);
  write_record(swap, record::PitchDemandBlade3, pitch);
  write_record(swap, record::CollectivePitchDemand, pitch);
  write_record(swap, record::GeneratorTorqueDemand,
               generator_torque_demand(demands.torqueNm, state_.settings.gearboxRatio));
  write_record(swap, record::YawRateDemand, 0.0f);
  write_record(swap, record::PitchOverride, 0.0f);
  write_record(swap, record::TorqueOverride, 0.0f);
  write_record(swap, record::LoggingChannels, 0.0f);
}

}  // namespace ostrel::discon
