// read_parameter_set: a parameter file by path. What is not a regular file
// (a directory, a FIFO, a device) or is too large to be a parameter set is
// refused from its metadata, before anything is opened for reading, so that
// no path can make the reader block or read without end.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ostrel/parameter_file.hpp"
#include "parameter_messages.hpp"
#include "hosts/common/visible_text.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ostrel {
namespace {

const char *kind_of(const struct stat &status) {
  if (S_ISDIR(status.st_mode)) {
    return "is a directory";
  }
  if (S_ISFIFO(status.st_mode)) {
    return "is a FIFO";
  }
  if (S_ISCHR(status.st_mode)) {
    return "is a character device";
  }
#if !defined(_WIN32)
  if (S_ISBLK(status.st_mode)) {
    return "is a block device";
  }
  if (S_ISSOCK(status.st_mode)) {
    return "is a socket";
  }
#endif
  return "is not a regular file";
}

// Why these metadata are no parameter file's, or "".
std::string refusal(const struct stat &status) {
  if (!S_ISREG(status.st_mode)) {
    return std::string(kind_of(status)) + ", not a parameter file";
  }
  if (static_cast<unsigned long long>(status.st_size) > parameter_messages::kMaxFileBytes) {
    return std::to_string(static_cast<unsigned long long>(status.st_size)) +
           " bytes, more than the 1 MiB a parameter set may have";
  }
  return "";
}

std::string system_error(const char *doing) { return std::string(doing) + ": " + std::strerror(errno); }

#if defined(_WIN32)
int open_for_reading(const std::string &path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
long read_some(int file, char *buffer, std::size_t size) { return ::_read(file, buffer, static_cast<unsigned>(size)); }
void close_file(int file) { ::_close(file); }
#else
// Non-blocking, so that a FIFO put in the file's place since the check opens
// at once and is then refused by its own metadata.
int open_for_reading(const std::string &path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
long read_some(int file, char *buffer, std::size_t size) { return static_cast<long>(::read(file, buffer, size)); }
void close_file(int file) { ::close(file); }
#endif

// The whole file, at most kMaxFileBytes; "" and the text, or the error.
std::string read_whole(int file, std::string &text) {
  struct stat status {};
  if (::fstat(file, &status) != 0) {
    return system_error("cannot read");
  }
  const std::string refused = refusal(status);
  if (!refused.empty()) {
    return refused;
  }
  char buffer[16384];
  for (;;) {
    const long got = read_some(file, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return system_error("cannot read");
    }
    if (got == 0) {
      return "";
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > parameter_messages::kMaxFileBytes) {
      return "more than the 1 MiB a parameter set may have";
    }
  }
}

}  // namespace

bool read_parameter_set(const std::string &path, ParameterSet &set, std::string &error) {
  const std::string shown = ostrel::host::visible_characters(path);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    error = parameter_messages::unlocated(shown, system_error("cannot read"));
    return false;
  }
  std::string refused = refusal(status);
  if (!refused.empty()) {
    error = parameter_messages::unlocated(shown, refused);
    return false;
  }
  const int file = open_for_reading(path);
  if (file < 0) {
    error = parameter_messages::unlocated(shown, system_error("cannot open"));
    return false;
  }
  std::string text;
  refused = read_whole(file, text);
  close_file(file);
  if (!refused.empty()) {
    error = parameter_messages::unlocated(shown, refused);
    return false;
  }
  return parse_parameter_set(text, shown, set, error);
}

}  // namespace ostrel
