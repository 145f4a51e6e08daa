// A Windows test host as a simulation is one: loads Ostrel_win64.dll with
// LoadLibrary and finds every exported symbol with GetProcAddress; then checks
// the load-time contents and replays golden trajectories bit for bit, each on
// a fresh load of the DLL (the previous one freed).
//
//   golden_host DLL GOLDEN_CSV...
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "golden_replay.hpp"

namespace {

// Every symbol the DLL exports, functions and data alike.
const char *const kExportedNames[] = {
    "Ostrel_initialize",  "Ostrel_step",    "Ostrel_terminate", "Ostrel_U",         "Ostrel_Y",
    "Ostrel_DW",          "Ostrel_ConstP",  "Ostrel_M",         "Ostrel_M_",        "binsearch_u32d_prevIdx",
    "plook_bincp",        "plook_u32d_binckpa", "look1_pbinlcpw", "rt_Spline2Derivd", "look_SplNBinCSd",
    "intrp_NSpld"};

// The DLL mapped by one LoadLibrary call.
class LoadedDll {
 public:
  explicit LoadedDll(const std::string &path) : path_(path), module_(LoadLibraryA(path.c_str())) {
    if (module_ == nullptr) {
      throw std::runtime_error("cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")");
    }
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

  windows_host::ControllerView view() const {
    for (const char *name : kExportedNames) {
      require(name);
    }
    return {reinterpret_cast<void (*)()>(require("Ostrel_initialize")),
            reinterpret_cast<void (*)()>(require("Ostrel_step")),
            static_cast<Ostrel_Inputs *>(require("Ostrel_U")),
            static_cast<Ostrel_Outputs *>(require("Ostrel_Y")),
            static_cast<Ostrel_States *>(require("Ostrel_DW")),
            static_cast<const Ostrel_Parameters *>(require("Ostrel_ConstP")),
            static_cast<Ostrel_ModelRecord *>(require("Ostrel_M_")),
            static_cast<Ostrel_ModelRecord *const *>(require("Ostrel_M"))};
  }

 private:
  std::string path_;
  HMODULE module_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: golden_host DLL GOLDEN_CSV...\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const LoadedDll dll(argv[1]);
      const windows_host::ControllerView controller = dll.view();
      windows_host::check_load_time_contents(controller);
      const std::size_t rows = windows_host::replay(controller, argv[i]);
      std::printf("%s: %zu rows bit-identical\n", argv[i], rows);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "golden_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
