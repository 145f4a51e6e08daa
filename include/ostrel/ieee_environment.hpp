// A scope that holds the IEEE default floating-point environment (round to
// nearest, no flush-to-zero, no denormals-are-zero, exceptions masked) and
// gives the host's environment back, flags included, when it ends: for a
// host that runs many unguarded steps (Controller::step_unguarded) in a loop.
#pragma once

namespace ostrel {

class IeeeEnvironment {
 public:
  IeeeEnvironment() noexcept;
  ~IeeeEnvironment();
  IeeeEnvironment(const IeeeEnvironment &) = delete;
  IeeeEnvironment &operator=(const IeeeEnvironment &) = delete;

 private:
  alignas(8) unsigned char host_[64];  // the host's environment, as the guard saves it
};

}  // namespace ostrel
