/*
 * Wraps a controller library loaded by path behind typed pointers. The constructor loads it,
 * checks that the required names resolve, and then fetches the functions and records that step()
 * relies on. Each step goes through the library's own input and output records, so the order is
 * write, call, read.
 */
#include "controller_library.hpp"

#include <stdexcept>

namespace ostrel_replay {
namespace {

// Gathers the missing names before throwing, so one message can read "Ostrel_U, Ostrel_Y".
void check_symbols(const ostrel_tools::SharedLibrary &library) {
  std::string missing;
  for (const std::string &name : required_symbols()) {
    if (library.find(name.c_str()) == nullptr) {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  if (!missing.empty()) {
    throw std::runtime_error("library " + library.path() + " does not export " + missing);
  }
}

}  // namespace

const std::vector<std::string> &required_symbols() {
  static const std::vector<std::string> names = {"Ostrel_initialize", "Ostrel_step", "Ostrel_terminate", "Ostrel_U",
                                                 "Ostrel_Y"};
  return names;
}

ControllerLibrary::ControllerLibrary(const std::string &path) : library_(path) {
  check_symbols(library_);
  initialize_ = library_.function<void (*)()>("Ostrel_initialize");
  step_ = library_.function<void (*)()>("Ostrel_step");
  terminate_ = library_.function<void (*)()>("Ostrel_terminate");
  inputs_ = library_.record<Ostrel_Inputs>("Ostrel_U");
  outputs_ = library_.record<const Ostrel_Outputs>("Ostrel_Y");
}

Ostrel_Outputs ControllerLibrary::step(const Measurement &inputs) {
  inputs_->RotorSpeed = inputs.rotorSpeed;
  inputs_->WindSpeed = inputs.windSpeed;
  step_();
  // Returns a copy, so a caller's result does not change when the library's record does.
  return *outputs_;
}

}  // namespace ostrel_replay
