/*
 * Gives tests a folder of their own on disk and small helpers to write, read and count lines in
 * files. The constructor makes the folder and the destructor deletes it, so paths handed out are
 * good only while the object lives.
 */
#include "scratch_folder.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace ostrel::discon::testing {

ScratchFolder::ScratchFolder() {
  std::random_device entropy;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "ostrel-discon-" + std::to_string(now) + "-" + std::to_string(entropy());
    const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
    // False means the name is already taken, and the next attempt draws a new number. Other errors
    // throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder() {
  // With an error code a failed removal does not throw a filesystem error, which would end the
  // program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string &name, const std::string &contents) const {
  const std::string path = file(name);
  write_binary(path, contents);
  return path;
}

std::string read_file(const std::string &path) {
  // A file that cannot be opened reads as an empty string, like an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_binary(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::size_t line_count(const std::string &path) {
  std::istringstream text(read_file(path));
  std::size_t lines = 0;
  // A last line without a newline counts too: "a\nb" and "a\nb\n" both give 2, an empty file 0.
  for (std::string line; std::getline(text, line);) {
    ++lines;
  }
  return lines;
}

}  // namespace ostrel::discon::testing
