#include "controller_library.hpp"

#include <stdexcept>

#include "identity_check.hpp"

namespace ostrel_replay {
namespace {

const ostrel_tools::SharedLibrary &with_every_export(const ostrel_tools::SharedLibrary &library) {
  const std::string missing = ostrel_tools::missing_exports(library);
  if (!missing.empty()) {
    throw std::runtime_error("library " + library.path() + " does not export " + missing);
  }
  return library;
}

}  // namespace

ControllerLibrary::ControllerLibrary(const std::string &path, const std::string &name)
    : library_(path, name), controller_(ostrel_tools::bind_exported_controller(with_every_export(library_))) {
  check_is_ostrel(controller_, library_.path());
}

Ostrel_Outputs ControllerLibrary::step(const Measurement &inputs) {
  controller_.u->RotorSpeed = inputs.rotorSpeed;
  controller_.u->WindSpeed = inputs.windSpeed;
  controller_.step();
  return *controller_.y;
}

}  // namespace ostrel_replay
