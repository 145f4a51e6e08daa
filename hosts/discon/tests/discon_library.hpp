// A freshly loaded copy of the adapter library: the file is copied under a
// name of its own into a private folder and loaded from there, as a
// simulation of several turbines loads one copy per turbine. Each copy holds
// its own controller, at load-time contents.
//
// The file copied is, first found: the --discon-library=PATH argument of the
// test program, the OSTREL_DISCON_LIBRARY environment variable, the library
// this build made.
#pragma once

#include <string>

#include "discon.h"
#include "tests/kit/library_file_copy.hpp"
#include "hosts/common/library_handle.hpp"

namespace ostrel::discon::testing {

// Set by the test program's main from its arguments; empty if not given.
void set_library_path_argument(const std::string &path);
std::string adapter_library_path();

class DisconLibrary {
 public:
  DisconLibrary();
  DisconFunction *discon() const { return discon_; }
  const ostrel::host::LibraryHandle &library() const { return library_; }
  const std::string &path() const { return library_.path(); }

 private:
  ostrel::testing::LibraryFileCopy copy_;  // outlives the loaded library
  ostrel::host::LibraryHandle library_;
  DisconFunction *discon_ = nullptr;
};

}  // namespace ostrel::discon::testing
