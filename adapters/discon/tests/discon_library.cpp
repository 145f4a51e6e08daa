/*
 * Chooses the adapter library's path and loads a separate copy of it for each DisconLibrary. A
 * path set before construction wins over the environment variable, which wins over the compiled-in
 * default.
 */
#include "discon_library.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace discon_test {

namespace {
std::string &argument_path() {
  static std::string path;
  return path;
}
}  // namespace

void set_library_path_argument(const std::string &path) { argument_path() = path; }

std::string adapter_library_path() {
  if (!argument_path().empty()) {
    return argument_path();
  }
  const char *environment = std::getenv("OSTREL_DISCON_LIBRARY");
  if (environment != nullptr && *environment != '\0') {
    return environment;
  }
  return OSTREL_DISCON_LIBRARY_PATH;
}

DisconLibrary::DisconLibrary() {
  static std::atomic<int> copies{0};
  const std::filesystem::path original(adapter_library_path());
  // Loading the same file twice yields the image already loaded, so the counter gives each object
  // its own file (turbine1, turbine2), keeping static state apart.
  const std::string name = "Ostrel_discon_turbine" + std::to_string(++copies) + original.extension().string();
  const std::string copy = folder_.file(name);
  std::filesystem::copy_file(original, copy);
  library_ = std::make_unique<ostrel_tools::SharedLibrary>(copy);
  discon_ = library_->function<DisconFunction *>("DISCON");
}

}  // namespace discon_test
