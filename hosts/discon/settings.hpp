// The adapter's own settings, read from the parameter file on the first call.
// The control law has none: these only tell the adapter how the host's
// turbine differs from the controller's view of it.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::discon {

// Which measurement becomes the controller's rotor speed.
enum class RotorSpeedSource : uint32_t {
  Rotor = 0,      // record 21
  Generator = 1,  // record 20 divided by the gearbox ratio
};

// Where the first call (status 0) starts the controller from.
enum class StartMode : uint32_t {
  Host = 0,  // the host's operating point: measured pitch, filters at their steady state, a torque to match
  Rest = 1,  // the law's own initial states: filters from zero, half the torque ceiling, pitch 0
};

struct Settings {
  double gearboxRatio = 1.0;  // generator speed / rotor speed
  RotorSpeedSource rotorSpeedSource = RotorSpeedSource::Rotor;
  StartMode startMode = StartMode::Host;
  std::string debugFile;  // empty: no debug file
  std::string parameterSet;  // the law's parameter set file (ostrel/parameter_file.hpp); empty: the built-in set
  bool supervisor = true;  // the supervisor's trips and shutdown (ostrel/supervisor.hpp) beside the law
};

// The ratio divides the torque demand and the generator speed and multiplies
// the measured torque. Within these bounds every demand and every controller
// input it gives is finite for any finite record: the largest torque command
// divided by the least ratio is 2.7e10 N m, far inside a float, and a float
// speed or torque times or over a ratio stays far inside a double. Geared
// and direct-drive turbines lie well inside.
constexpr double kLeastGearboxRatio = 0.001;
constexpr double kGreatestGearboxRatio = 10000.0;
inline bool valid_gearbox_ratio(double ratio) {
  return ratio >= kLeastGearboxRatio && ratio <= kGreatestGearboxRatio;  // false for NaN
}

}  // namespace ostrel::discon
