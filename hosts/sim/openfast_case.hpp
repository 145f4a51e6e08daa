// What the simulated rotor takes from an OpenFAST case's ElastoDyn file and
// its blade file: the tip radius, the gearbox ratio and the inertia on the
// low-speed shaft (hub, blades from their distributed mass, generator times
// the gearbox ratio squared).
#pragma once

#include <string>

namespace ostrel::sim {

struct CaseRotor {
  double tipRadius;     // m, rotor apex to blade tip
  double hubRadius;     // m
  double preconeDeg;    // blade 1's cone angle
  double gearboxRatio;  // generator speed / rotor speed
  double hubInertia;    // kg m^2 about the shaft
  double generatorInertia;  // kg m^2 about the high-speed shaft
  double bladeInertia;  // kg m^2, one blade about the shaft
  int blades;

  // Rotor and generator on the low-speed shaft, kg m^2.
  double inertia() const {
    return (blades * bladeInertia + hubInertia) + (gearboxRatio * gearboxRatio) * generatorInertia;
  }
};

// Reads ElastoDyn's NumBl, TipRad, HubRad, PreCone(1), GBRatio, HubIner,
// GenIner and BldFile1 (relative to the ElastoDyn file's folder), then the
// blade file. Throws TurbineFileError naming the file, line and key.
CaseRotor read_case_rotor(const std::string &elastodynPath);

// One blade's inertia about the shaft: the integral of the mass per length
// (BMassDen x AdjBlMs) times (r cos(precone))^2, r from the rotor apex, by
// the trapezoidal rule over the blade file's stations.
double read_blade_inertia(const std::string &bladePath, double hubRadius, double tipRadius, double preconeDeg);

}  // namespace ostrel::sim
