// A freshly loaded copy of the controller library built in this tree: the
// file is copied to a private path and opened there, so the loader maps a new
// instance with load-time contents, independent of every other copy in the
// process.
#pragma once

#include <string>

#include "support/exported_controller.hpp"
#include "support/library_copy.hpp"
#include "support/shared_library.hpp"

#ifndef OSTREL_LIBRARY_PATH
#error "OSTREL_LIBRARY_PATH must name the built controller library"
#endif

class LoadedLibrary : public ostrel_tools::ExportedController {
 public:
  LoadedLibrary() : copy_(OSTREL_LIBRARY_PATH), library_(copy_.path()) {
    static_cast<ostrel_tools::ExportedController &>(*this) = ostrel_tools::bind_exported_controller(library_);
  }

  void *symbol(const char *name) const { return library_.require(name); }
  const std::string &path() const { return library_.path(); }

 private:
  ostrel_tools::LibraryCopy copy_;  // outlives the loaded library
  ostrel_tools::SharedLibrary library_;
};
