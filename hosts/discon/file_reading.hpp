// Reading a file the host or a parameter file names, without trusting the
// name: only a regular file is read, and its type and size are known before
// a byte is read, so a device, a FIFO or a folder is refused at once instead
// of being read for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::discon {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile &) = delete;
  ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

  // Opens `path` without waiting (a FIFO with no writer does not block) and
  // keeps it only when it is a regular file. Empty string on success, else
  // the error, which names the file as "the <what> '<path>'".
  std::string open(const std::string &path, const std::string &what);

  // The size when opened, bytes.
  uint64_t size() const { return size_; }

  // Reads exactly `count` bytes from where the last read ended; false on an
  // error or at the end of the file.
  bool read(unsigned char *into, std::size_t count);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace ostrel::discon
