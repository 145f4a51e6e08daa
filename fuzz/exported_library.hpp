// The exported controller library, loaded once per fuzzing process. Each fuzz
// input starts it from its load-time contents: the writable records are
// all-zero bits at load, so clearing them gives a freshly loaded controller
// without loading the file again.
#pragma once

#include <cstring>
#include <string>

#include "hosts/common/bound_exports.hpp"
#include "hosts/common/library_handle.hpp"

namespace ostrel::fuzz {

class ExportedLibrary : public ostrel::host::BoundExports {
 public:
  explicit ExportedLibrary(const std::string &path) : library_(path) {
    static_cast<ostrel::host::BoundExports &>(*this) = ostrel::host::bind_exports(library_);
  }

  void reset_to_load_time() {
    std::memset(u, 0, sizeof *u);
    std::memset(y, 0, sizeof *y);
    std::memset(dw, 0, sizeof *dw);
  }

 private:
  ostrel::host::LibraryHandle library_;
};

}  // namespace ostrel::fuzz
