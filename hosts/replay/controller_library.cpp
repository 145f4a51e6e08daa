/*
 * Puts two ways of running the control law behind one interface. One binds the exports of a loaded
 * library and exchanges values through its global records; the other runs the linked law on a
 * parameter set read from a file. Both do their loading in the constructor, so a bad file is
 * reported before any step runs.
 */
#include "controller_library.hpp"

#include <stdexcept>

#include "ostrel/parameter_file.hpp"
#include "hosts/common/library_fingerprint.hpp"

namespace ostrel::replay {
namespace {

// Returns its argument so that the check can sit inside the constructor's initializer list, ahead
// of bind_exports.
const ostrel::host::LibraryHandle &with_every_export(const ostrel::host::LibraryHandle &library) {
  const std::string missing = ostrel::host::missing_exports(library);
  if (!missing.empty()) {
    throw std::runtime_error("library " + library.path() + " does not export " + missing);
  }
  return library;
}

ostrel::ParameterSet read_set(const std::string &path) {
  ostrel::ParameterSet set;
  std::string error;
  if (!ostrel::read_parameter_set(path, set, error)) {
    throw std::runtime_error(error);
  }
  return set;
}

}  // namespace

// Members are initialized in the order the class declares them: the library must be open before
// its exports are checked and bound, and library_ therefore has to stay declared before
// controller_ and fingerprint_.
ControllerLibrary::ControllerLibrary(const std::string &path, const std::string &name)
    : library_(path, name),
      controller_(ostrel::host::bind_exports(with_every_export(library_))),
      fingerprint_(ostrel::host::library_fingerprint(library_.path())) {}

Ostrel_Outputs ControllerLibrary::step(const Measurement &inputs) {
  controller_.u->RotorSpeed = inputs.rotorSpeed;
  controller_.u->WindSpeed = inputs.windSpeed;
  controller_.step();
  // Returned by value, because the next step works on the same output record.
  return *controller_.y;
}

SetController::SetController(const std::string &path) : path_(path) { controller_.emplace(read_set(path)); }

Ostrel_Outputs SetController::step(const Measurement &inputs) {
  controller_->step(inputs.rotorSpeed, inputs.windSpeed);
  return controller_->outputs();
}

}  // namespace ostrel::replay
