#include "csv_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ostrel::sim {

namespace {

constexpr std::size_t flushSize = 1 << 16;

// The significant digits of the columns after the time, in column order.
constexpr int digits[] = {6, 8, 7, 7, 9, 9, 9, 6, 6, 0 /* region */, 8, 8};

char *general(char *at, double value, int precision) {
  return std::to_chars(at, at + 32, value, std::chars_format::general, precision).ptr;
}

}  // namespace

const char *CsvWriter::header() {
  return "time_s,wind_mps,rotor_speed_rpm,pitch_cmd_deg,pitch_deg,torque_cmd_Nm,aero_power_W,"
         "electrical_power_W,tip_speed_ratio,cp,region,torque_speed_setpoint_rpm,pitch_speed_reference_rpm\n";
}

namespace {
constexpr char tripColumn[] = ",trip";
}

std::uint64_t CsvWriter::header_size(bool withTrip) {
  return std::strlen(header()) + (withTrip ? std::strlen(tripColumn) : 0);
}

std::uint64_t CsvWriter::longest_row(double duration, bool withTrip) {
  // the time with two decimals; each other number at most its digits plus a
  // sign, a point and an exponent such as e+308; the region one digit
  std::uint64_t bytes = static_cast<std::uint64_t>(std::floor(std::log10(std::max(duration, 1.0)))) + 1 + 3;
  for (int d : digits) bytes += d == 0 ? 1 : static_cast<std::uint64_t>(d) + 7;
  if (withTrip) bytes += 2;  // a comma and a one-digit code
  return bytes + 12 + 1;  // commas and the line end
}

CsvWriter::CsvWriter(const std::string &path, bool withTrip) : file_(path), withTrip_(withTrip) {
  buffer_.reserve(flushSize + 512);
  if (withTrip) {
    const std::string text = header();
    buffer_ += text.substr(0, text.size() - 1) + tripColumn + "\n";
  } else {
    buffer_ += header();
  }
}

void CsvWriter::write(const Sample &s) {
  char row[512];
  char *at = std::to_chars(row, row + 64, s.time, std::chars_format::fixed, 2).ptr;
  const double values[] = {s.wind,           s.rotorSpeedRpm,  s.pitchCmdDeg, s.pitchDeg,
                           s.torqueCmd,      s.aeroPower,      s.electricalPower, s.tipSpeedRatio,
                           s.powerCoefficient, 0.0,            s.torqueSetpointRpm, s.pitchReferenceRpm};
  for (std::size_t k = 0; k < sizeof values / sizeof values[0]; ++k) {
    *at++ = ',';
    at = digits[k] == 0 ? std::to_chars(at, at + 16, s.region).ptr : general(at, values[k], digits[k]);
  }
  if (withTrip_) {
    *at++ = ',';
    at = std::to_chars(at, at + 16, s.trip).ptr;
  }
  *at++ = '\n';
  buffer_.append(row, static_cast<std::size_t>(at - row));
  if (buffer_.size() >= flushSize) {
    file_.write(buffer_);
    buffer_.clear();
  }
}

void CsvWriter::flush() {
  file_.write(buffer_);
  buffer_.clear();
  file_.flush();
}

void CsvWriter::complete() {
  file_.write(buffer_);
  buffer_.clear();
  file_.complete();
}

void CsvWriter::commit() {
  complete();
  file_.commit();
}

}  // namespace ostrel::sim
