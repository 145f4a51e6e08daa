/*
 * Writes the header line as soon as the file object exists, then formats each sample into one line
 * of thirteen columns. Header names, format and arguments are matched by position only, so a new
 * column must go into all three at the same place.
 */
#include "csv_writer.hpp"

#include <cstdio>

namespace ostrel::sim {

const char *CsvWriter::header() {
  return "time_s,wind_mps,rotor_speed_rpm,pitch_cmd_deg,pitch_deg,torque_cmd_Nm,aero_power_W,"
         "electrical_power_W,tip_speed_ratio,cp,region,torque_speed_setpoint_rpm,pitch_speed_reference_rpm\n";
}

CsvWriter::CsvWriter(const std::string &path) : file_(path) { file_.write(header()); }

void CsvWriter::write(const Sample &s) {
  char row[512];
  // Two decimals keep times 0.01 s apart distinct.
  const int size = std::snprintf(row, sizeof row, "%.2f,%.6g,%.8g,%.7g,%.7g,%.9g,%.9g,%.9g,%.6g,%.6g,%d,%.8g,%.8g\n",
                                 s.time, s.wind, s.rotorSpeedRpm, s.pitchCmdDeg, s.pitchDeg, s.torqueCmd,
                                 s.aeroPower, s.electricalPower, s.tipSpeedRatio, s.powerCoefficient, s.region,
                                 s.torqueSetpointRpm, s.pitchReferenceRpm);
  file_.write(row, static_cast<std::size_t>(size));
}

}  // namespace ostrel::sim
