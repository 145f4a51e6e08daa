// A private folder under the system's temporary folder, removed with its
// contents at the end of the test.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ostrel::discon::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  // The path of a file in the folder.
  std::string file(const std::string &name) const { return (path_ / name).string(); }
  // Writes a text file in the folder and returns its path.
  std::string write(const std::string &name, const std::string &contents) const;
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole contents of a file, binary.
std::string read_file(const std::string &path);
void write_binary(const std::string &path, const std::string &bytes);
// The number of lines of a text file.
std::size_t line_count(const std::string &path);

// A debug file's header: the line with the set's fingerprint and the column names.
constexpr std::size_t kDebugHeaderLines = 2;

}  // namespace ostrel::discon::testing
