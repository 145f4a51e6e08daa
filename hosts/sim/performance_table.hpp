// A rotor's power coefficient from its performance table: C_p over blade
// pitch and tip-speed ratio, as an OpenFAST case's Cp_Ct_Cq file gives it,
// interpolated bilinearly between the table's points.
//
// Outside the table the nearest edge holds, except below the smallest
// tip-speed ratio: there C_p falls linearly to 0 at lambda = 0, so that the
// torque 0.5 rho pi R^3 v^2 C_p / lambda stays finite at standstill.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::sim {

class TurbineFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PerformanceTable {
  std::vector<double> pitchDeg;       // the columns, increasing
  std::vector<double> tipSpeedRatio;  // the rows, increasing
  std::vector<double> cp;             // row-major: cp[row * pitchDeg.size() + column]

  double at(std::size_t row, std::size_t column) const { return cp[row * pitchDeg.size() + column]; }
};

// The table file: '#' comment lines, the pitch axis, the tip-speed-ratio
// axis, the wind speed line, then the C_p, C_t and C_q matrices, one row per
// tip-speed ratio. Throws TurbineFileError naming the file and line.
PerformanceTable read_performance_table(const std::string &path);

// C_p at a tip-speed ratio and a pitch (degrees); 0 for lambda <= 0.
double table_power_coefficient(const PerformanceTable &table, double lambda, double pitchDeg);

// The table's highest C_p and where it lies.
struct TablePeak {
  double cp;
  double tipSpeedRatio;
  double pitchDeg;
};
TablePeak table_peak(const PerformanceTable &table);

}  // namespace ostrel::sim
