/*
 * Plays the host's side of a controller call and judges what the library did to the host's memory.
 * One swap array lives as long as the emulator: the constructor fills it, the setters change the
 * host's records, and each call variant sets the status and length records before ending in the
 * same private routine. That routine feeds the last demands back as measurements, calls the
 * library between two copies of the array, and has the buffers checked. Demands of one call so
 * become measurements of the next. A broken rule is a non-fatal GoogleTest failure, so the caller
 * still gets its result.
 */
#include "host_emulator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel::discon::testing {

namespace {
constexpr int kArraySizeRecord = 129;
constexpr char kCanary = '#';
constexpr std::size_t kCanaryBytes = 64;
const std::string kOutName = "channel names (never written)";

// The records the host itself fills on every call.
const std::vector<int> &host_records() {
  // A record in neither this list nor output_records() must keep its sentinel, so a test that sets
  // such a record itself fails at its next call.
  static const std::vector<int> records = {1, 2, 3, 4, 20, 21, 23, 27, 28, 33, 34, 49, 50, 51, 61, kArraySizeRecord};
  return records;
}

// Gives capacity itself when no null is found in that range. The capacity must not exceed the size
// of text.
std::size_t bounded_length(const std::vector<char> &text, std::size_t capacity) {
  return static_cast<std::size_t>(std::find(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(capacity), '\0') -
                                  text.begin());
}

bool contains(const std::vector<int> &records, int n) {
  return std::find(records.begin(), records.end(), n) != records.end();
}
}  // namespace

const std::vector<int> &output_records() {
  // These records are exempt from check_untouched. Records 45 and 47 are also read back as the
  // next call's measurements.
  static const std::vector<int> records = {35, 36, 42, 43, 44, 45, 47, 48, 55, 56, 65};
  return records;
}

// Differs for each record, so a value copied from one record to another shows up: record 45 starts
// at -1045, record 47 at -1047. Whole numbers this small are exact in a float.
float sentinel(int number) { return -1000.0f - static_cast<float>(number); }

// Compares bits, not values: a NaN matches an identical NaN, and 0.0 differs from -0.0, which ==
// would get the other way round.
bool same_bits(float a, float b) {
  uint32_t x;
  uint32_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Keeps no state, so a host and a reference asked for the same step get the same values. At step 0
// the sines vanish: rotor 0.52 rad/s, wind 11 m/s, and with a ratio of 100 a generator speed of 52
// rad/s.
Measurements turbine_run(int step, double startTime, double gearboxRatio) {
  const double k = static_cast<double>(step);
  const double rotor = 0.52 + 0.09 * std::sin(0.0131 * k) + 0.004 * std::sin(1.7 * k);  // rad/s, about 4.1 to 5.9 rpm
  const double wind = 11.0 + 7.0 * std::sin(0.0023 * k) + 0.6 * std::sin(0.29 * k);     // m/s, 3.4 to 18.6
  Measurements m{};
  m.time = static_cast<float>(startTime + k * 0.01);
  m.rotorSpeed = static_cast<float>(rotor);
  m.generatorSpeed = static_cast<float>(rotor * gearboxRatio);
  m.hubWindSpeed = static_cast<float>(wind);
  return m;
}

HostEmulator::HostEmulator(DisconFunction *discon, HostConventions conventions)
    : discon_(discon), conventions_(conventions), swap_(static_cast<std::size_t>(conventions.arraySize)) {
  // Sentinels go in first, as the lines below overwrite the host's own records. Records 2, 20, 21
  // and 27 keep theirs until set_measurements.
  for (int n = 1; n <= conventions_.arraySize; ++n) {
    set_record(n, sentinel(n));
  }
  // A shorter array has no record 129. Record 61 is written below without such a test, so
  // arraySize must be at least 61.
  if (conventions_.arraySize >= kArraySizeRecord) {
    set_record(kArraySizeRecord, static_cast<float>(conventions_.arraySize));
  }
  // Matches the 0.01 s between two steps of turbine_run.
  set_record(3, 0.01f);
  set_record(28, 0.0f);  // collective pitch
  set_record(61, 3.0f);  // blades
  set_record(4, 0.0f);
  set_record(33, 0.0f);
  set_record(34, 0.0f);
  set_record(23, 0.0f);  // measured generator torque: none before the first demand
}

void HostEmulator::set_measurements(const Measurements &m) {
  set_record(2, m.time);
  set_record(20, m.generatorSpeed);
  set_record(21, m.rotorSpeed);
  set_record(27, m.hubWindSpeed);
}

void HostEmulator::hold_blade_pitch(float pitchRad) {
  // Stops call_with_buffers from replacing these records with the demand in record 45. Nothing
  // clears the flag again.
  pitchHeld_ = true;
  set_record(4, pitchRad);
  set_record(33, pitchRad);
  set_record(34, pitchRad);
}

uint32_t HostEmulator::record_bits(int number) const {
  const float v = record(number);
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

CallResult HostEmulator::call(int status, const std::string &inFile) {
  return call_with_status_record(static_cast<float>(status), inFile);
}

CallResult HostEmulator::call_with_status_record(float status, const std::string &inFile) {
  const int plusNull = conventions_.lengthsCountNull ? 1 : 0;
  set_record(1, status);
  set_record(49, static_cast<float>(conventions_.messageCapacity));
  // With the null counted, "abc" gives 4, otherwise 3. An empty name still reaches the library as
  // a valid empty string.
  set_record(50, static_cast<float>(inFile.size() + plusNull));
  set_record(51, static_cast<float>(kOutName.size() + plusNull));

  std::vector<char> inName(inFile.begin(), inFile.end());
  inName.push_back('\0');
  return call_with_buffers(inName.data());
}

// Passes the pointer and length on unchanged, so a test can make the two disagree or leave out the
// null.
CallResult HostEmulator::call_with_in_file_buffer(int status, const char *inFile, float lengthRecord) {
  set_record(1, static_cast<float>(status));
  set_record(49, static_cast<float>(conventions_.messageCapacity));
  set_record(50, lengthRecord);
  set_record(51, static_cast<float>(kOutName.size() + (conventions_.lengthsCountNull ? 1 : 0)));
  return call_with_buffers(inFile);
}

CallResult HostEmulator::call_with_buffers(const char *inFile) {
  // The blade pitch angles and the generator torque the host measures: the
  // last demands, once there are any.
  if (!pitchHeld_ && !same_bits(record(45), sentinel(45))) {
    set_record(4, record(45));
    set_record(33, record(45));
    set_record(34, record(45));
  }
  if (!same_bits(record(47), sentinel(47))) {
    set_record(23, record(47));
  }
  std::vector<char> outName(kOutName.begin(), kOutName.end());
  outName.push_back('\0');
  // The extra bytes lie past the size told in record 49 and catch an overrun. The fill is not a
  // null, so a missing terminator shows too.
  std::vector<char> message(static_cast<std::size_t>(conventions_.messageCapacity) + kCanaryBytes, kCanary);

  CallResult r;
  r.before = swap_;
  // A value that stays visible if the library never sets its status.
  r.fail = 12345;
  discon_(swap_.data(), &r.fail, inFile, outName.data(), message.data());
  r.after = swap_;
  check_untouched(r, message, outName);
  const auto capacity = static_cast<std::size_t>(conventions_.messageCapacity);
  r.message.assign(message.data(), bounded_length(message, capacity));
  return r;
}

void HostEmulator::check_untouched(const CallResult &r, const std::vector<char> &message,
                                   const std::vector<char> &outName) const {
  for (int n = 1; n <= conventions_.arraySize; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    if (!contains(output_records(), n) && !same_bits(r.after[i], r.before[i])) {
      ADD_FAILURE() << "record " << n << " changed from " << r.before[i] << " to " << r.after[i]
                    << " but belongs to the host";
    }
    // Also catches a record changed between calls, which the comparison of before and after cannot
    // see.
    if (!contains(output_records(), n) && !contains(host_records(), n) && !same_bits(r.after[i], sentinel(n))) {
      ADD_FAILURE() << "record " << n << " lost its sentinel";
    }
  }
  const auto capacity = static_cast<std::size_t>(conventions_.messageCapacity);
  // A buffer of size zero has no room even for the null.
  if (capacity > 0) {
    EXPECT_NE(std::memchr(message.data(), '\0', capacity), nullptr) << "message not null-terminated in its buffer";
  }
  EXPECT_TRUE(std::all_of(message.begin() + static_cast<std::ptrdiff_t>(capacity), message.end(),
                          [](char c) { return c == kCanary; }))
      << "written beyond the message buffer of " << capacity << " bytes";
  // For "abc" in 1024 bytes used is 4, and bytes 4 to 1023 must still be canaries. Without a null
  // it would be 1025, so min keeps the range valid.
  const std::size_t used = capacity > 0 ? bounded_length(message, capacity) + 1 : 0;
  EXPECT_TRUE(std::all_of(message.begin() + static_cast<std::ptrdiff_t>(std::min(used, capacity)),
                          message.begin() + static_cast<std::ptrdiff_t>(capacity),
                          [](char c) { return c == kCanary; }))
      << "message buffer written after its null";
  EXPECT_EQ(std::string(outName.data()), kOutName) << "channel names written";
}

}  // namespace ostrel::discon::testing
