/*
 * Writes bytes through one C stream to a temporary name and moves the result onto the target at
 * the end. The stream pointer carries the state: it is set from construction until commit() closes
 * it. Every write() must therefore come before the single commit(), and failures surface as
 * OutputError.
 */
#include "output_file.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace ostrel::sim {

namespace {
std::string reason() { return std::strerror(errno); }
}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".partial") {
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) throw OutputError(temporary_ + ": cannot create: " + reason());
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    std::remove(temporary_.c_str());
  }
}

void OutputFile::write(const char *text, std::size_t size) {
  if (std::fwrite(text, 1, size, file_) != size) throw OutputError(temporary_ + ": write failed: " + reason());
}

void OutputFile::commit() {
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  // Null tells the destructor there is nothing left to close or remove.
  file_ = nullptr;
  if (!flushed || !closed) {
    // Copied first, because std::remove may change errno.
    const std::string why = reason();
    std::remove(temporary_.c_str());
    throw OutputError(temporary_ + ": write failed: " + why);
  }
  std::remove(path_.c_str());  // rename does not replace an existing file on every platform
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw OutputError(path_ + ": cannot rename " + temporary_ + " onto it: " + reason());
  }
}

}  // namespace ostrel::sim
