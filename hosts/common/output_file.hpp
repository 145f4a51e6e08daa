// An output file that appears whole or not at all. A regular file (or a new
// one) is written under a temporary name beside its place and renamed onto it
// by commit(); until then a stop by SIGINT or SIGTERM or the destructor
// removes it. An existing file that is not a regular file (a terminal, a
// pipe, /dev/null) and standard output are written in place: they cannot be
// replaced. Every failure throws OutputError with the system's reason.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "hosts/common/partial_files.hpp"

namespace ostrel::host {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Standard output, written in place.
  OutputFile() : path_("standard output"), file_(stdout) {}

  explicit OutputFile(std::string path) : path_(std::move(path)) {
    if (is_special_file(path_)) {
      file_ = std::fopen(path_.c_str(), "wb");
      if (file_ == nullptr) throw OutputError(path_ + ": cannot open for writing: " + std::strerror(errno));
      return;
    }
    open_temporary();
  }

  ~OutputFile() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    discard_temporary();
  }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  void write(const char *text, std::size_t size) {
    if (std::fwrite(text, 1, size, file_) != size) fail("cannot write");
  }
  void write(const std::string &text) { write(text.data(), text.size()); }

  // Hands what is written so far to the system (a reader of a pipe sees it).
  void flush() {
    if (std::fflush(file_) != 0) fail("cannot write");
  }

  // Everything written reaches the file, which is closed; a temporary file
  // waits for commit() to take its place.
  void complete() {
    if (file_ == nullptr) return;
    flush();
    if (temporary_.empty()) {
      if (file_ != stdout && std::fclose(file_) != 0) {
        file_ = nullptr;
        fail("cannot close");
      }
      file_ = nullptr;
      return;
    }
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) fail("cannot write");
  }

  // Completes the file, which then takes its place (a regular file).
  void commit() {
    complete();
    if (temporary_.empty()) return;
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) throw OutputError(path_ + ": cannot rename " + temporary_ + " onto it: " + error.message());
    release_partial_file(slot_);
    slot_ = -1;
    temporary_.clear();
  }

  // Where the output is going, as messages name it.
  const std::string &path() const { return path_; }
  // True for standard output and the files written in place, which an
  // error leaves with what was written before it.
  bool written_in_place() const { return !replaceable_; }
  // The temporary file while the output is not complete, else empty.
  const std::string &temporary_path() const { return temporary_; }

 private:
  static bool is_special_file(const std::string &path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
  }

  // NAME.partial-PID[-N] beside the target, created exclusively, so that
  // neither an existing file nor a link planted there is ever written.
  void open_temporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = path_ + ".partial-" + std::to_string(process_id());
      if (attempt > 0) candidate += "-" + std::to_string(attempt);
#if defined(_WIN32)
      const int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) throw OutputError(path_ + ": cannot create " + candidate + ": " + std::strerror(errno));
      temporary_ = candidate;
      replaceable_ = true;
      slot_ = register_partial_file(temporary_);
#if defined(_WIN32)
      file_ = _fdopen(fd, "wb");
#else
      file_ = ::fdopen(fd, "wb");
#endif
      if (file_ == nullptr) fail("cannot open");
      return;
    }
    throw OutputError(path_ + ": cannot create a temporary file beside it");
  }

  void discard_temporary() {
    if (temporary_.empty()) return;
    std::remove(temporary_.c_str());
    release_partial_file(slot_);
    slot_ = -1;
    temporary_.clear();
  }

  [[noreturn]] void fail(const char *what) {
    const std::string reason = std::strerror(errno);
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    file_ = nullptr;
    discard_temporary();
    throw OutputError(path_ + ": " + what + ": " + reason);
  }

  static long process_id() {
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(::getpid());
#endif
  }

  std::string path_;
  std::string temporary_;
  int slot_ = -1;
  bool replaceable_ = false;
  std::FILE *file_ = nullptr;
};

}  // namespace ostrel::host
