// The fuzz target: an input is a sequence of host operations on a fresh
// controller and of direct lookup calls (controller_operations.hpp), with the
// control law's invariants checked after every one.
#include <cstddef>
#include <cstdint>

#include "byte_reader.hpp"
#include "controller_operations.hpp"
#include "exported_library.hpp"

#ifndef OSTREL_LIBRARY_PATH
#error "OSTREL_LIBRARY_PATH must name the built controller library"
#endif

namespace {
constexpr int kOperationLimit = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  static ostrel::fuzz::ExportedLibrary library(OSTREL_LIBRARY_PATH);
  ostrel::fuzz::ByteReader in(data, size);
  ostrel::fuzz::run_controller_operations(in, library, kOperationLimit);
  return 0;
}
