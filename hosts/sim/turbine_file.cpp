/*
 * Turns a TOML turbine file and the case files it names into a Turbine with its own rotor. The
 * [case] table leads to two files: one gives the rotor's geometry and inertia, the other the C_p
 * table, whose peak then sets the torque curve gain, the C_p surface and the fine pitch. Values
 * given for the run take the place of those read. Bad keys end the reading with a
 * TurbineFileError, so a Turbine comes back complete or not at all.
 */
#include "turbine_file.hpp"

#include <cmath>
#include <filesystem>
#include <memory>

// These macros must stand before the toml++ header, which reads them as it is included. With
// exceptions off, parse_file returns a result that has to be tested before its table is used.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_FLOAT_CHARCONV 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "openfast_case.hpp"
#include "performance_table.hpp"

namespace ostrel::sim {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double defaultPitchTimeConstant = 0.2;  // s, as the built-in rotor's actuator

// One named table of the file, read key by key, with errors that name the file, the table and the
// key. It points into the parsed document without owning it, so it must not outlive the parse
// result.
class Table {
 public:
  Table(const std::string &path, const toml::table &root, const char *name) : path_(path), name_(name) {
    // Null both when the name is missing and when it stands for something other than a table.
    table_ = root[name].as_table();
    if (table_ == nullptr) throw TurbineFileError(path + ": no [" + name + "] table");
  }

  std::string text(const char *key) const {
    const toml::node *node = table_->get(key);
    if (node == nullptr) throw missing(key);
    const std::optional<std::string> value = node->value<std::string>();
    if (!value) throw wrong(key, node, "a string");
    return *value;
  }

  // An empty result means that the key is missing. A key that is present with a wrong value
  // throws, so a caller's default can't hide it. TOML has inf and nan among its floats, hence the
  // test for a finite number.
  std::optional<double> optional_number(const char *key) const {
    const toml::node *node = table_->get(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_number()) throw wrong(key, node, "a number");
    const double value = node->value<double>().value_or(0.0);
    if (!std::isfinite(value)) throw wrong(key, node, "a finite number");
    return value;
  }

  double positive(const char *key) const {
    const std::optional<double> value = optional_number(key);
    if (!value) throw missing(key);
    if (!(*value > 0.0)) throw wrong(key, table_->get(key), "above 0");
    return *value;
  }

 private:
  TurbineFileError missing(const char *key) const {
    return TurbineFileError(path_ + ": [" + name_ + "] " + key + " is missing");
  }
  TurbineFileError wrong(const char *key, const toml::node *node, const char *what) const {
    return TurbineFileError(path_ + ":" + std::to_string(node->source().begin.line) + ": [" + name_ + "] " + key +
                            " must be " + what);
  }

  std::string path_;
  std::string name_;
  const toml::table *table_;
};

}  // namespace

Turbine read_turbine_file(const std::string &path, const TurbineOverrides &overrides) {
  const toml::parse_result parsed = toml::parse_file(path);
  if (!parsed) {
    const toml::parse_error &e = parsed.error();
    throw TurbineFileError(path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  const toml::table &root = parsed.table();
  const Table caseTable(path, root, "case");
  const Table turbineTable(path, root, "turbine");

  const std::filesystem::path here = std::filesystem::absolute(path).parent_path();
  // A folder given for the run is used as it stands, so a relative one counts from the working
  // directory, and [case] folder is then not read. Otherwise the key is joined to the turbine
  // file's folder, which an absolute path replaces.
  const std::filesystem::path folder =
      overrides.caseFolder ? std::filesystem::path(*overrides.caseFolder)
                           : (here / caseTable.text("folder")).lexically_normal();
  const std::string elastodynFile = (folder / caseTable.text("elastodyn")).string();
  const std::string performanceFile = (folder / caseTable.text("performance")).string();
  const CaseRotor rotor = read_case_rotor(elastodynFile);
  auto own = std::make_shared<OwnRotor>(OwnRotor{path, turbineTable.text("name"), elastodynFile, performanceFile,
                                                 rotor.gearboxRatio, rotor.bladeInertia, rotor.blades,
                                                 read_performance_table(performanceFile)});
  const TablePeak peak = table_peak(own->table);

  Turbine t{};
  t.airDensity = turbineTable.optional_number("air_density").value_or(1.225);
  // Tested here because positive() would refuse a file that leaves the key out.
  if (!(t.airDensity > 0.0)) throw TurbineFileError(path + ": [turbine] air_density must be above 0");
  t.inertia = overrides.inertia.value_or(rotor.inertia());
  t.radius = rotor.tipRadius;
  const double r = t.radius;
  const double rpmFactor = (pi / 30.0) * (pi / 30.0);
  // Here the radius is known from the case and K follows from it, the reverse of the built-in
  // rotor, whose radius is worked out from K.
  t.torqueCurveGain = 0.5 * t.airDensity * pi * (r * r * r * r * r) * peak.cp /
                      (peak.tipSpeedRatio * peak.tipSpeedRatio * peak.tipSpeedRatio) * rpmFactor;
  t.cp = CpSurface{peak.tipSpeedRatio, peak.cp, peak.pitchDeg, 0.0, 0.0};
  t.pitchTimeConstant = overrides.pitchTimeConstant.value_or(defaultPitchTimeConstant);
  // The argument of value_or is evaluated first, so max_pitch_rate must be in the file and above 0
  // even when the run sets its own limit.
  t.pitchRateLimit = overrides.pitchRateLimit.value_or(turbineTable.positive("max_pitch_rate"));
  t.generatorEfficiency = turbineTable.positive("generator_efficiency");
  if (t.generatorEfficiency > 1.0) throw TurbineFileError(path + ": [turbine] generator_efficiency must be at most 1");
  t.minimumRotorSpeedRpm = turbineTable.positive("minimum_rotor_speed");
  t.ratedRotorSpeedRpm = turbineTable.positive("rated_rotor_speed");
  // Equal speeds are refused too.
  if (!(t.minimumRotorSpeedRpm < t.ratedRotorSpeedRpm)) {
    throw TurbineFileError(path + ": [turbine] minimum_rotor_speed must be below rated_rotor_speed");
  }
  t.finePitchDeg = peak.pitchDeg;
  t.own = std::move(own);
  return t;
}

}  // namespace ostrel::sim
