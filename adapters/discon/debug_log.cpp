/*
 * Keeps the CSV log in one output stream: open puts the column names into an empty file, write
 * adds a row, and close reports a failure of the last flush. A closed log takes rows without an
 * error, so the adapter can call write on every step whether or not a debug file was named.
 */
#include "debug_log.hpp"

#include "number_text.hpp"

namespace ostrel_discon {

namespace {
// The columns must stay in the order in which write puts out the fields.
const char *const kHeader =
    "time_s,generator_speed_radps,rotor_speed_radps,hub_wind_speed_mps,rotor_speed_rpm,wind_speed_mps,"
    "filtered_rotor_speed_rpm,filtered_wind_speed_mps,pitch_cmd_deg,torque_cmd_Nm,pitch_demand_rad,"
    "generator_torque_demand_Nm\n";
}  // namespace

std::string DebugLog::open(const std::string &path, bool append) {
  // A stream that still has a file open would refuse to open another.
  close();
  path_ = path;
  // binary: the same LF line ends on Windows as everywhere
  out_.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out_) {
    out_.close();
    return "cannot open the debug file '" + path + "' for writing";
  }
  out_.seekp(0, std::ios::end);
  // With append, a missing or empty file also ends at 0 and gets the header; one that already has
  // rows does not get a second.
  if (out_.tellp() == std::streampos(0)) {
    out_ << kHeader;
  }
  out_.flush();
  if (!out_) {
    out_.close();
    return "cannot write the debug file '" + path + "'";
  }
  return "";
}

std::string DebugLog::write(const DebugRow &r) {
  if (!out_.is_open()) {
    return "";
  }
  out_ << float_text(r.time) << ',' << float_text(r.generatorSpeed) << ',' << float_text(r.rotorSpeed) << ','
       << float_text(r.hubWindSpeed) << ',' << double_text(r.rotorSpeedRpm) << ',' << double_text(r.windSpeed) << ','
       << double_text(r.filteredRotorSpeedRpm) << ',' << double_text(r.filteredWindSpeed) << ','
       << double_text(r.pitchCmdDeg) << ',' << double_text(r.torqueCmd) << ',' << float_text(r.pitchDemand) << ','
       << float_text(r.generatorTorqueDemand) << '\n';
  out_.flush();
  if (!out_) {
    // Later writes then return at the top, so the failure is reported once.
    out_.close();
    return "writing the debug file '" + path_ + "' failed at time " + float_text(r.time) + " s; logging stopped";
  }
  return "";
}

std::string DebugLog::close() {
  if (!out_.is_open()) {
    return "";
  }
  out_.close();
  return out_ ? "" : "writing the debug file '" + path_ + "' failed";
}

}  // namespace ostrel_discon
