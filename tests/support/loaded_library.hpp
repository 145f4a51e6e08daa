// A freshly loaded copy of the controller library: the .so is copied to a
// private temporary path and opened there, so the loader maps a new instance
// with load-time contents, independent of every other copy in the process.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Ostrel.h"

#ifndef OSTREL_LIBRARY_PATH
#error "OSTREL_LIBRARY_PATH must name the built controller library"
#endif

// Ties one loaded instance of the library to the lifetime of an object. The constructor makes the
// folder, copies and opens the library, then looks up its entry points and records, and throws if
// a step fails. Tests write inputs through u, call initialize and step, and read y and dw. These
// pointers lead into the mapped library, so they must not be used after the destructor has closed
// it and removed the folder.
class LoadedLibrary {
 public:
  LoadedLibrary() {
    // A writable array, because mkdtemp puts the chosen name in place of the Xs.
    char pattern[] = "/tmp/ostrel-lib-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (dir == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    dir_ = dir;
    path_ = dir_ + "/libOstrel_win64.so";
    std::filesystem::copy_file(OSTREL_LIBRARY_PATH, path_);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps this copy's names from resolving references in libraries loaded later.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    initialize = reinterpret_cast<void (*)()>(symbol("Ostrel_initialize"));
    step = reinterpret_cast<void (*)()>(symbol("Ostrel_step"));
    terminate = reinterpret_cast<void (*)()>(symbol("Ostrel_terminate"));
    u = static_cast<Ostrel_Inputs *>(symbol("Ostrel_U"));
    y = static_cast<Ostrel_Outputs *>(symbol("Ostrel_Y"));
    dw = static_cast<Ostrel_States *>(symbol("Ostrel_DW"));
    constP = static_cast<const Ostrel_Parameters *>(symbol("Ostrel_ConstP"));
    modelRecord = static_cast<Ostrel_ModelRecord *>(symbol("Ostrel_M_"));
    // Ostrel_M is itself a pointer variable, so its symbol address has one more level of
    // indirection than that of Ostrel_M_.
    modelPointer = static_cast<Ostrel_ModelRecord *const *>(symbol("Ostrel_M"));
  }
  ~LoadedLibrary() {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Two owners would each close the handle and remove the folder.
  LoadedLibrary(const LoadedLibrary &) = delete;
  LoadedLibrary &operator=(const LoadedLibrary &) = delete;

  void *symbol(const char *name) const {
    void *address = dlsym(handle_, name);
    if (address == nullptr) {
      throw std::runtime_error(std::string("missing symbol ") + name);
    }
    return address;
  }
  const std::string &path() const { return path_; }

  void (*initialize)() = nullptr;
  void (*step)() = nullptr;
  void (*terminate)() = nullptr;
  Ostrel_Inputs *u = nullptr;
  Ostrel_Outputs *y = nullptr;
  Ostrel_States *dw = nullptr;
  const Ostrel_Parameters *constP = nullptr;
  Ostrel_ModelRecord *modelRecord = nullptr;
  Ostrel_ModelRecord *const *modelPointer = nullptr;

 private:
  std::string dir_;
  std::string path_;
  void *handle_ = nullptr;
};
