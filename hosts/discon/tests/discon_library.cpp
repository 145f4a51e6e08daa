/*
 * Finds which adapter library to test, copies it under a new name and hands out the copy's DISCON
 * function, so that turbines in one test process do not share a controller.
 */
#include "discon_library.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace ostrel::discon::testing {

namespace {
std::string &argument_path() {
  static std::string path;
  return path;
}

// A name of its own for every copy, as a simulation names one per turbine.
std::string copy_name(const std::filesystem::path &original) {
  static std::atomic<int> copies{0};
  return "Ostrel_discon_turbine" + std::to_string(++copies) + original.extension().string();
}
}  // namespace

void set_library_path_argument(const std::string &path) { argument_path() = path; }

std::string adapter_library_path() {
  if (!argument_path().empty()) {
    return argument_path();
  }
  const char *environment = std::getenv("OSTREL_DISCON_LIBRARY");
  // A variable that is set but empty counts as not set.
  if (environment != nullptr && *environment != '\0') {
    return environment;
  }
  return OSTREL_DISCON_LIBRARY_PATH;
}

// Members initialise in the order they are declared: the copy must exist before library_ can load
// it, and library_ before DISCON is looked up.
DisconLibrary::DisconLibrary()
    : copy_(adapter_library_path(), copy_name(adapter_library_path())),
      library_(copy_.path()),
      discon_(library_.function<DisconFunction *>("DISCON")) {}

}  // namespace ostrel::discon::testing
