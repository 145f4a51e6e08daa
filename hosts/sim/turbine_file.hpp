// A turbine's own rotor for the simulator, from the turbine file that
// ostrel-tune reads (hosts/tune/turbines/*.toml) and the OpenFAST case it
// names: the C_p table, the tip radius, the inertia on the shaft and the
// gearbox ratio from the case; the speeds, the generator efficiency, the
// pitch rate limit and the air density from the turbine file.
#pragma once

#include <optional>
#include <string>

#include "turbine.hpp"

namespace ostrel::sim {

// What a run sets over the turbine file's values (--inertia and the pitch
// actuator's options, when given).
struct TurbineOverrides {
  std::optional<double> inertia;
  std::optional<double> pitchTimeConstant;
  std::optional<double> pitchRateLimit;
  std::optional<std::string> caseFolder;  // in place of [case] folder
};

// Reads [case] folder, elastodyn, performance and [turbine] name,
// rated_rotor_speed, minimum_rotor_speed, generator_efficiency,
// max_pitch_rate and air_density (default 1.225 kg/m^3); a relative folder is
// relative to the turbine file's folder. Other keys are ostrel-tune's and
// not read here. Throws TurbineFileError naming the file and key.
Turbine read_turbine_file(const std::string &path, const TurbineOverrides &overrides = {});

}  // namespace ostrel::sim
