// A freshly loaded copy of the controller library built in this tree: the
// file is copied to a private path and opened there, so the loader maps a new
// instance with load-time contents, independent of every other copy in the
// process.
#pragma once

#include <string>

#include "hosts/common/bound_exports.hpp"
#include "hosts/common/library_handle.hpp"
#include "tests/kit/library_file_copy.hpp"

#ifndef OSTREL_LIBRARY_PATH
#error "OSTREL_LIBRARY_PATH must name the built controller library"
#endif

namespace ostrel::testing {

class FreshLibrary : public host::BoundExports {
 public:
  FreshLibrary() : copy_(OSTREL_LIBRARY_PATH), library_(copy_.path()) {
    static_cast<host::BoundExports &>(*this) = host::bind_exports(library_);
  }

  void *symbol(const char *name) const { return library_.require(name); }
  const std::string &path() const { return library_.path(); }

 private:
  LibraryFileCopy copy_;  // outlives the loaded library
  host::LibraryHandle library_;
};

}  // namespace ostrel::testing
