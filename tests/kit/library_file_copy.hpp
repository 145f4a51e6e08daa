// A private copy of a library file, for a freshly loaded instance of it: the
// loader maps a file it has already mapped only once per process, so a copy
// under a new path gives a second instance at load-time contents. The copy
// lives in a folder of its own under the system's temporary folder, removed
// with it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define OSTREL_PROCESS_ID _getpid
#else
#include <unistd.h>
#define OSTREL_PROCESS_ID getpid
#endif

namespace ostrel::testing {

class LibraryFileCopy {
 public:
  // Copies `original` as `name` (default: its own file name) into a new folder.
  explicit LibraryFileCopy(const std::filesystem::path &original, const std::string &name = "") {
    folder_ = make_private_folder();
    path_ = folder_ / (name.empty() ? original.filename().string() : name);
    std::error_code error;
    std::filesystem::copy_file(original, path_, error);
    if (error) {
      remove_folder();
      throw std::runtime_error("cannot copy " + original.string() + " to " + path_.string() + ": " +
                               error.message());
    }
  }
  ~LibraryFileCopy() { remove_folder(); }
  LibraryFileCopy(const LibraryFileCopy &) = delete;
  LibraryFileCopy &operator=(const LibraryFileCopy &) = delete;

  std::string path() const { return path_.string(); }

 private:
  // create_directory fails on an existing folder, so a name taken by another
  // process or thread is never shared: the next one is tried.
  static std::filesystem::path make_private_folder() {
    static std::atomic<unsigned long> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::filesystem::path candidate =
          base / ("ostrel-lib-" + std::to_string(OSTREL_PROCESS_ID()) + "-" + std::to_string(clock % 1000000007ULL) +
                  "-" + std::to_string(++counter));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        return candidate;
      }
    }
    throw std::runtime_error("cannot make a private folder under " + base.string());
  }

  void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace ostrel::testing

#undef OSTREL_PROCESS_ID
