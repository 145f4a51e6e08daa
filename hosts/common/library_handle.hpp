// Loads a shared library by path at run time and finds its symbols by name,
// as a turbine simulation loads a controller: dlopen/dlsym on POSIX,
// LoadLibrary/GetProcAddress on Windows.
#pragma once

#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ostrel::host {

class LibraryHandle {
 public:
  // Throws std::runtime_error naming the file when it cannot be loaded.
  // Messages name it `name` (default: the path), as the user spelled it.
  explicit LibraryHandle(const std::string &path, const std::string &name = "") : path_(name.empty() ? path : name) {
#if defined(_WIN32)
    handle_ = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) {
      throw std::runtime_error("cannot load library " + path_ + " (Windows error " +
                               std::to_string(GetLastError()) + ")");
    }
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char *why = dlerror();
      throw std::runtime_error("cannot load library " + path_ + ": " + (why ? why : "unknown error"));
    }
#endif
  }
  ~LibraryHandle() {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
  }
  LibraryHandle(const LibraryHandle &) = delete;
  LibraryHandle &operator=(const LibraryHandle &) = delete;

  // The address of an exported symbol, or nullptr.
  void *find(const char *name) const {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
  }

  // The address of an exported symbol; throws naming the symbol and the file.
  void *require(const char *name) const {
    void *address = find(name);
    if (address == nullptr) {
      throw std::runtime_error("library " + path_ + " has no symbol " + name);
    }
    return address;
  }

  template <typename Function>
  Function function(const char *name) const {
    return reinterpret_cast<Function>(require(name));
  }

  template <typename Record>
  Record *record(const char *name) const {
    return static_cast<Record *>(require(name));
  }

  // The library as messages name it.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  void *handle_ = nullptr;
};

}  // namespace ostrel::host
