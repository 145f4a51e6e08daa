// A Windows test host: loads Ostrel_win64.dll with LoadLibrary, finds every
// exported symbol with GetProcAddress, checks the load-time contents of the
// records and replays golden trajectories, comparing every output and state
// bit for bit. Each trajectory runs on a fresh load of the DLL.
//
//   golden_host DLL GOLDEN_CSV...
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ostrel.h"
#include "support/golden_file.hpp"

namespace {

// Every symbol the DLL exports, functions and data alike.
const char *const kExportedNames[] = {
    "Ostrel_initialize", "Ostrel_step",   "Ostrel_terminate",       "Ostrel_U",    "Ostrel_Y",
    "Ostrel_DW",         "Ostrel_ConstP", "Ostrel_M",               "Ostrel_M_",   "binsearch_u32d_prevIdx",
    "plook_bincp",       "plook_u32d_binckpa", "look1_pbinlcpw",   "rt_Spline2Derivd", "look_SplNBinCSd",
    "intrp_NSpld"};

// The DLL mapped by one LoadLibrary call, with its entry points and records.
class LoadedDll {
 public:
  explicit LoadedDll(const std::string &path) : path_(path), module_(LoadLibraryA(path.c_str())) {
    if (module_ == nullptr) {
      throw std::runtime_error("cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")");
    }
    for (const char *name : kExportedNames) {
      require(name);
    }
    initialize = reinterpret_cast<void (*)()>(require("Ostrel_initialize"));
    step = reinterpret_cast<void (*)()>(require("Ostrel_step"));
    u = static_cast<Ostrel_Inputs *>(require("Ostrel_U"));
    y = static_cast<Ostrel_Outputs *>(require("Ostrel_Y"));
    dw = static_cast<Ostrel_States *>(require("Ostrel_DW"));
    constP = static_cast<const Ostrel_Parameters *>(require("Ostrel_ConstP"));
    modelRecord = static_cast<Ostrel_ModelRecord *>(require("Ostrel_M_"));
    modelPointer = static_cast<Ostrel_ModelRecord *const *>(require("Ostrel_M"));
  }
  ~LoadedDll() { FreeLibrary(module_); }
  LoadedDll(const LoadedDll &) = delete;
  LoadedDll &operator=(const LoadedDll &) = delete;

  void *require(const char *name) const {
    void *address = reinterpret_cast<void *>(GetProcAddress(module_, name));
    if (address == nullptr) {
      throw std::runtime_error(path_ + " does not export " + name);
    }
    return address;
  }

  void (*initialize)() = nullptr;
  void (*step)() = nullptr;
  Ostrel_Inputs *u = nullptr;
  Ostrel_Outputs *y = nullptr;
  Ostrel_States *dw = nullptr;
  const Ostrel_Parameters *constP = nullptr;
  Ostrel_ModelRecord *modelRecord = nullptr;
  Ostrel_ModelRecord *const *modelPointer = nullptr;

 private:
  std::string path_;
  HMODULE module_;
};

bool all_zero(const void *record, std::size_t size) {
  const unsigned char *bytes = static_cast<const unsigned char *>(record);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

bool read_only_page(const void *address) {
  MEMORY_BASIC_INFORMATION page;
  if (VirtualQuery(address, &page, sizeof page) == 0) {
    throw std::runtime_error("VirtualQuery failed (Windows error " + std::to_string(GetLastError()) + ")");
  }
  return page.Protect == PAGE_READONLY;
}

// Before any initialization: writable records all-zero, Ostrel_M pointing at
// Ostrel_M_, both read-only records on read-only pages.
void check_load_time_contents(const LoadedDll &dll) {
  const struct {
    const char *name;
    const void *record;
    std::size_t size;
  } writable[] = {{"Ostrel_U", dll.u, sizeof *dll.u},
                  {"Ostrel_Y", dll.y, sizeof *dll.y},
                  {"Ostrel_DW", dll.dw, sizeof *dll.dw},
                  {"Ostrel_M_", dll.modelRecord, sizeof *dll.modelRecord}};
  for (const auto &r : writable) {
    if (!all_zero(r.record, r.size)) {
      throw std::runtime_error(std::string(r.name) + " is not all-zero at load");
    }
  }
  if (*dll.modelPointer != dll.modelRecord) {
    throw std::runtime_error("Ostrel_M does not hold the address of Ostrel_M_");
  }
  if (!read_only_page(dll.constP)) {
    throw std::runtime_error("Ostrel_ConstP is on a writable page");
  }
  if (!read_only_page(dll.modelPointer)) {
    throw std::runtime_error("Ostrel_M is on a writable page");
  }
}

bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || golden::bits_of(a) == golden::bits_of(b);
}

std::string describe(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v, static_cast<unsigned long long>(golden::bits_of(v)));
  return text;
}

// Replays one trajectory; returns the number of rows, throws at the first difference.
std::size_t replay(const LoadedDll &dll, const std::string &path) {
  const std::vector<golden::Row> rows = golden::read_file(path);
  if (rows.empty()) {
    throw std::runtime_error(path + ": no rows");
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const golden::Row &want = rows[r];
    if (want.action == "init") {
      dll.initialize();
    } else if (want.action == "step") {
      dll.u->RotorSpeed = want.values[0];
      dll.u->WindSpeed = want.values[1];
      dll.step();
    } else {
      throw std::runtime_error(path + ": row " + std::to_string(r) + ": unknown action '" + want.action + "'");
    }
    const golden::Row got = golden::snapshot(want.action, *dll.u, *dll.y, *dll.dw);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      if (!same_bits(got.values[k], want.values[k])) {
        throw std::runtime_error(path + ": row " + std::to_string(r) + " (" + want.action + "), " +
                                 golden::value_names()[k] + ": got " + describe(got.values[k]) + ", stored " +
                                 describe(want.values[k]));
      }
    }
  }
  return rows.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: golden_host DLL GOLDEN_CSV...\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      LoadedDll dll(argv[1]);
      check_load_time_contents(dll);
      const std::size_t rows = replay(dll, argv[i]);
      std::printf("%s: %zu rows bit-identical\n", argv[i], rows);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "golden_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
