#include "debug_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0  // binary: the same LF line ends on Windows as everywhere
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

#include "checksum.hpp"
#include "ostrel/parameter_set.hpp"
#include "hosts/common/number_text.hpp"

using ostrel::host::double_text;
using ostrel::host::float_text;

namespace ostrel::discon {

namespace {

// The file's own columns, the supervisor's trip, then the step's other signals.
#define OSTREL_DEBUG_OWN_COLUMNS                                                                        \
  "time_s,generator_speed_radps,rotor_speed_radps,hub_wind_speed_mps,rotor_speed_rpm,wind_speed_mps," \
  "filtered_rotor_speed_rpm,filtered_wind_speed_mps,pitch_cmd_deg,torque_cmd_Nm,pitch_demand_rad,"     \
  "generator_torque_demand_Nm"
const char kColumns[] = OSTREL_DEBUG_OWN_COLUMNS ",supervisor_trip" OSTREL_DEBUG_SIGNAL_COLUMNS "\n";
// The first line: which parameter set the lines come from.
const char kFingerprintLine[] = "# ostrel parameter set ";
// What an Ostrel debug file starts with: the fingerprint line, or the own
// columns (a file of an adapter that wrote no fingerprint, its lines of the
// own columns only or of all): each is recognised as a debug file (and may
// be rewritten).
const char kSignature[] = OSTREL_DEBUG_OWN_COLUMNS;

std::string header_of(uint64_t fingerprint) {
  return std::string(kFingerprintLine) + ostrel::fingerprint_text(fingerprint).digits + "\n" + kColumns;
}

const char *const kOwnFileAdvice =
    "give every turbine a parameter file of its own with a DebugFile of its own";

// An exclusive lock on the whole file that the next process or loaded copy
// cannot take; released when the descriptor closes.
bool lock_exclusively(int fd) {
#if defined(_WIN32)
  OVERLAPPED whole{};
  return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                    0, MAXDWORD, MAXDWORD, &whole) != 0;
#else
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

bool cut_to(int fd, uint64_t length) {
#if defined(_WIN32)
  return _chsize_s(fd, static_cast<long long>(length)) == 0;
#else
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
#endif
}

bool seek_to(int fd, uint64_t position) {
#if defined(_WIN32)
  return _lseeki64(fd, static_cast<long long>(position), SEEK_SET) >= 0;
#else
  return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) >= 0;
#endif
}

template <typename Real>
char *put_number(char *at, char *end, Real value, char after) {
  const std::to_chars_result r = std::to_chars(at, end, value);
  *r.ptr = after;
  return r.ptr + 1;
}

}  // namespace

DebugLog::~DebugLog() { close(); }

// Whether the file's first bytes are `text`.
bool DebugLog::starts_with(uint64_t size, const std::string &text) {
  if (size < text.size() || !seek_to(fd_, 0)) {
    return false;
  }
  std::string head(text.size(), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const auto n = ::read(fd_, &head[got], static_cast<unsigned>(head.size() - got));
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return head == text;
}

bool DebugLog::is_debug_file(uint64_t size) {
  return starts_with(size, kFingerprintLine) || starts_with(size, kSignature);
}

void DebugLog::swap(DebugLog &other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  std::swap(header_, other.header_);
  std::swap(length_, other.length_);
  std::swap(waiting_, other.waiting_);
  std::swap(writtenThrough_, other.writtenThrough_);
  std::swap(lastTime_, other.lastTime_);
  std::swap(hashedThrough_, other.hashedThrough_);
  std::swap(hashed_, other.hashed_);
  std::swap(buffer_, other.buffer_);
}

std::string DebugLog::open(const std::string &path, const std::string &parameterFile, DebugStart start,
                           uint64_t fingerprint) {
  close();
  const std::string named = "the debug file '" + path + "'";
  if (same_file(path, parameterFile)) {
    return named + " is the parameter file itself; name a file of its own";
  }
  // a file of the fingerprint line is checked below, once open
  const std::string refusal = refusal_to_overwrite(path, "debug file", kFingerprintLine, true, {});
  if (!refusal.empty() && !refusal_to_overwrite(path, "debug file", kSignature, true, {}).empty()) {
    return refusal;
  }
  // not truncated before the checks: a refused file keeps its contents
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_BINARY | O_NONBLOCK, 0666);
  if (fd < 0) {
    return "cannot open " + named + " for writing: " + std::strerror(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return named + " is not a regular file; refusing to write to it";
  }
  if (!lock_exclusively(fd)) {
    ::close(fd);
    return named + " is being written by another running copy of the adapter (another turbine): " +
           kOwnFileAdvice;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  fd_ = fd;
  if (size > 0 && !is_debug_file(size)) {
    ::close(fd);
    fd_ = -1;
    return named + " exists and is not an Ostrel debug file; refusing to overwrite it (name a new file)";
  }
  path_ = path;
  header_ = header_of(fingerprint);
  const std::string error = start_file(start, size);
  if (!error.empty()) {
    close();
    return error;
  }
  return "";
}

std::string DebugLog::start_file(DebugStart start, uint64_t existing) {
  waiting_ = 0;
  hashedThrough_ = 0;
  hashed_ = kFnv1a64Start;
  uint64_t at = 0;
  if (start.restart) {
    const std::string refusal = continue_file(start, existing, at);
    if (!refusal.empty()) {
      return refusal;
    }
  }
  length_ = at;
  writtenThrough_ = -INFINITY;
  if (!cut_to(fd_, length_) || !seek_to(fd_, length_)) {
    return "cannot cut the debug file '" + path_ + "' back to " + std::to_string(length_) + " bytes";
  }
  if (length_ == 0 && !append(header_.data(), header_.size())) {
    return "cannot write the debug file '" + path_ + "'";
  }
  return "";
}

// Where a restart continues the file: `at` 0 begins it anew. Empty string,
// else why the file is not the checkpointed run's (it is then left alone).
std::string DebugLog::continue_file(DebugStart start, uint64_t existing, uint64_t &at) {
  // a file of another header (the own first columns only, another set's)
  // begins anew
  if (start.length == UINT64_MAX) {  // the length unknown: on at the end
    at = starts_with(existing, header_) ? existing : 0;
    return "";
  }
  if (start.contentsKnown) {
    if (existing == 0) {
      return "";  // missing (just created) or empty: nothing of another run to keep
    }
    const std::string foreign = "the debug file '" + path_ + "' is not the one the checkpoint was taken with: ";
    if (existing < start.length) {
      return foreign + "it holds " + std::to_string(existing) + " bytes, the checkpointed run had written " +
             std::to_string(start.length) + "; refusing to overwrite it (move it away to begin a new one)";
    }
    // no line waits yet: the line buffer is free to read through
    if (!hash_file_through(start.length, buffer_, sizeof buffer_)) {
      return "cannot read the debug file '" + path_ + "' to compare it with the checkpoint";
    }
    if (hashed_ != start.contents) {
      return foreign + "its first " + std::to_string(start.length) +
             " bytes differ from that run's; refusing to cut it (move it away to begin a new one)";
    }
    at = start.length;
    return "";
  }
  // an older checkpoint, with the length alone: cut only where a line ends
  if (existing < start.length || start.length < header_.size() || !starts_with(existing, header_)) {
    return "";
  }
  char last = '\0';
  if (!seek_to(fd_, start.length - 1) || ::read(fd_, &last, 1) != 1 || last != '\n') {
    return "the debug file '" + path_ + "' does not end a line at the checkpoint's " + std::to_string(start.length) +
           " bytes: not the one the checkpoint was taken with; refusing to cut it (move it away to begin a new one)";
  }
  at = start.length;
  return "";
}

// Extends hashed_ over the file's bytes from hashedThrough_ up to `end`,
// reading through `scratch`, then puts the position back at the file's end.
bool DebugLog::hash_file_through(uint64_t end, char *scratch, std::size_t scratchBytes) {
  if (!seek_to(fd_, hashedThrough_)) {
    return false;
  }
  bool ok = true;
  while (ok && hashedThrough_ < end) {
    const uint64_t left = end - hashedThrough_;
    const std::size_t want = left < scratchBytes ? static_cast<std::size_t>(left) : scratchBytes;
    const auto n = ::read(fd_, scratch, static_cast<unsigned>(want));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n > 0;
    if (ok) {
      hashed_ = fnv1a64_extend(hashed_, reinterpret_cast<const unsigned char *>(scratch), static_cast<std::size_t>(n));
      hashedThrough_ += static_cast<uint64_t>(n);
    }
  }
  return seek_to(fd_, length_) && ok;
}

std::string DebugLog::contents_hash(uint64_t &hash) {
  if (fd_ < 0) {
    hash = 0;
    return "";
  }
  char scratch[4096];
  if (!hash_file_through(length_, scratch, sizeof scratch)) {
    return "cannot read the debug file '" + path_ + "' back for the checkpoint";
  }
  hash = fnv1a64_extend(hashed_, reinterpret_cast<const unsigned char *>(buffer_), waiting_);
  return "";
}

bool DebugLog::append(const char *text, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto n = ::write(fd_, text + done, static_cast<unsigned>(count - done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  length_ += count;
  return true;
}

std::string DebugLog::write(const DebugRow &r) {
  if (fd_ < 0) {
    return "";
  }
  if (kBufferBytes - waiting_ < kLongestLine) {
    const std::string error = write_waiting(r.time);
    if (!error.empty()) {
      return error;
    }
  }
  char *const line = buffer_ + waiting_;
  char *const end = line + kLongestLine;
  char *at = line;
  at = put_number(at, end, r.time, ',');
  at = put_number(at, end, r.generatorSpeed, ',');
  at = put_number(at, end, r.rotorSpeed, ',');
  at = put_number(at, end, r.hubWindSpeed, ',');
  at = put_number(at, end, r.rotorSpeedRpm, ',');
  at = put_number(at, end, r.windSpeed, ',');
  at = put_number(at, end, r.signals.filteredRotorSpeedRpm, ',');
  at = put_number(at, end, r.signals.filteredWindSpeedMps, ',');
  at = put_number(at, end, r.pitchCmdDeg, ',');
  at = put_number(at, end, r.torqueCmd, ',');
  at = put_number(at, end, r.pitchDemand, ',');
  at = put_number(at, end, r.generatorTorqueDemand, ',');
  at = put_number(at, end, r.supervisorTrip, ',');
  at = put_signal_columns(at, r.signals,
                          [end](char *from, auto value, char after) { return put_number(from, end, value, after); });
  waiting_ += static_cast<std::size_t>(at - line);
  lastTime_ = r.time;
  // the first line at once, then whenever the waiting lines would span the
  // longest wait (a time that goes back, or NaN, writes too)
  if (!(r.time < writtenThrough_ + kLongestWait)) {
    return write_waiting(r.time);
  }
  return "";
}

std::string DebugLog::flush() {
  if (fd_ < 0 || waiting_ == 0) {
    return "";
  }
  return write_waiting(lastTime_);
}

// `time` names the call in the message of a failed write.
std::string DebugLog::write_waiting(float time) {
  if (!append(buffer_, waiting_)) {
    char text[32];
    const std::to_chars_result t = std::to_chars(text, text + sizeof text, time);
    const std::string error = "writing the debug file '" + path_ + "' failed at time " +
                              std::string(text, t.ptr) + " s; logging stopped";
    waiting_ = 0;
    close();
    return error;
  }
  waiting_ = 0;
  writtenThrough_ = lastTime_;
  return "";
}

std::string DebugLog::close() {
  if (fd_ < 0) {
    return "";
  }
  const std::string unwritten = flush();
  if (fd_ < 0) {
    return unwritten;  // the failed write closed it
  }
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed ? "" : "writing the debug file '" + path_ + "' failed";
}

}  // namespace ostrel::discon
