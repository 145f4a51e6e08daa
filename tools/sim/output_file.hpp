// An output file that appears complete or not at all: it is written under a
// temporary name beside the target and renamed onto it by commit(). A file
// never committed is removed.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace ostrel::sim {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  void write(const char *text, std::size_t size);
  void write(const std::string &text) { write(text.data(), text.size()); }
  void commit();

  const std::string &path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;
  std::FILE *file_ = nullptr;
};

}  // namespace ostrel::sim
