/*
 * Opens a named file without blocking, checks the type of what was opened, and then serves reads
 * of an exact length. A successful open has to come first: it alone stores the descriptor and the
 * size that the reads, the size query and the destructor work with. Opening reports failure as
 * text for a message, reading only as false.
 */
#include "file_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0  // Windows: no FIFOs to wait on
#endif

namespace ostrel::discon {

namespace {

// What a file that is not regular is, for the message.
const char *kind_of(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a directory";
    case S_IFCHR:
#ifdef S_IFBLK
    case S_IFBLK:
#endif
      return "a device";
#ifdef S_IFIFO
    case S_IFIFO:
      return "a FIFO";
#endif
    default:
      return "not a regular file";
  }
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::string ReadOnlyFile::open(const std::string &path, const std::string &what) {
  const std::string named = "the " + what + " '" + path + "'";
  const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY | O_NONBLOCK);
  if (fd < 0) {
    // Kept at once, because the directory test below may change errno.
    const int openErrno = errno;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {  // Windows opens no folder
      return named + " is a directory, not a file";
    }
    return "cannot open " + named + ": " + std::strerror(openErrno);
  }
  // The check asks the open descriptor, not the path, so type and size belong to the very file
  // that will be read even if the name is replaced meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int statErrno = errno;
    ::close(fd);
    return "cannot examine " + named + ": " + std::strerror(statErrno);
  }
  if ((info.st_mode & S_IFMT) != S_IFREG) {
    ::close(fd);
    return named + " is " + kind_of(info.st_mode) + ", not a file";
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  return "";
}

bool ReadOnlyFile::read(unsigned char *into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto n = ::read(fd_, into + done, static_cast<unsigned>(count - done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Zero is the end of the file: fewer bytes than asked for count as a failure.
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace ostrel::discon
