/*
 * Works out which controller library file to load. Without a name from the user, it tries places
 * relative to the running executable; a name, given or default, is then turned into a full path
 * and checked to exist. Failures to query the file system are taken as error codes, so the
 * functions decide themselves what becomes a message.
 */
#include "library_location.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef OSTREL_LIBRARY_FILE_NAME
#error "OSTREL_LIBRARY_FILE_NAME must name the controller library file"
#endif
#ifndef OSTREL_LIBRARY_FROM_TOOL
#error "OSTREL_LIBRARY_FROM_TOOL must give the library's folder relative to the tool's"
#endif
#ifndef OSTREL_LIBRARY_INSTALLED_FROM_TOOL
#error "OSTREL_LIBRARY_INSTALLED_FROM_TOOL must give the installed library's folder relative to the installed tool's"
#endif

namespace ostrel::replay {
namespace {

namespace fs = std::filesystem;

// The running executable's path, or an empty path where the platform does not tell.
fs::path executable_path() {
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
  // Windows returns 0 on failure and the buffer size when the path was cut off. Both give an empty
  // path, since a truncated one would name the wrong folder.
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) {
    return {};
  }
  return fs::path(std::wstring(buffer, length));
#elif defined(__linux__)
  std::error_code error;
  // On Linux this link points to the running executable, however it was started.
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
#else
  return {};
#endif
}

bool is_file(const fs::path &path) {
  std::error_code error;
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  return fs::is_regular_file(path, error);
}

}  // namespace

std::string default_library_path() {
  const fs::path executable = executable_path();
  if (executable.empty()) {
    // With no folder to start from, the bare file name is left, which library_file() resolves
    // against the current folder.
    return OSTREL_LIBRARY_FILE_NAME;
  }
  const fs::path folder = executable.parent_path();
  const fs::path installed = folder / OSTREL_LIBRARY_INSTALLED_FROM_TOOL / OSTREL_LIBRARY_FILE_NAME;
  // The order is the preference: a library beside the tool wins over one in the build tree, and
  // that over an installed one.
  const fs::path candidates[] = {folder / OSTREL_LIBRARY_FILE_NAME,
                                 folder / OSTREL_LIBRARY_FROM_TOOL / OSTREL_LIBRARY_FILE_NAME, installed};
  for (const fs::path &candidate : candidates) {
    if (is_file(candidate)) {
      // Folds ".." by text alone, so "bin/../lib/x" is returned as "lib/x".
      return candidate.lexically_normal().string();
    }
  }
  return installed.lexically_normal().string();
}

std::string library_file(const std::string &name) {
  std::error_code error;
  // Making the path absolute is what ties a bare name to the current folder.
  const fs::path absolute = fs::absolute(fs::path(name), error);
  const std::string where = error ? name : absolute.lexically_normal().string();
  // Follows links, so a link to a library is accepted and one whose target is gone is reported as
  // no such file.
  const fs::file_status status = fs::status(absolute, error);
  if (error || !fs::exists(status)) {
    throw std::runtime_error("library " + name + ": no such file (looked for " + where + ")");
  }
  if (fs::is_directory(status)) {
    throw std::runtime_error("library " + name + ": " + where + " is a folder, not a library file");
  }
  return where;
}

}  // namespace ostrel::replay
