/*
 * Turns an ElastoDyn file and the blade file it names into the rotor figures of a CaseRotor. Each
 * file is read whole into its lines and an index by key: single values are looked up by key, while
 * the blade's station table is found by its header and read by position. read_case_rotor takes the
 * radii before it calls read_blade_inertia, which needs them to place the stations along the
 * blade. A missing key or a malformed number ends in a TurbineFileError that starts with the
 * file's path.
 */
#include "openfast_case.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "performance_table.hpp"

namespace ostrel::sim {

namespace {

constexpr double pi = 3.14159265358979323846;

// An OpenFAST input file as its lines, and the lines of the form VALUE KEY
// [- comment]: {key: (value text, line number)}, the first of each key.
struct InputFile {
  std::string path;
  std::vector<std::string> lines;
  std::map<std::string, std::pair<std::string, int>> values;

  std::string text(const std::string &key) const {
    const auto found = values.find(key);
    if (found == values.end()) throw TurbineFileError(path + ": no line for " + key);
    return found->second.first;
  }

  // strtod must use up the whole word, so "63.0m" is refused, as are "inf" and "nan". text() has
  // already thrown for a missing key, so values.at() finds its entry.
  double number(const std::string &key) const {
    const std::string value = text(key);
    char *end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !std::isfinite(x)) {
      throw TurbineFileError(path + ":" + std::to_string(values.at(key).second) + ": " + key + " \"" + value +
                             "\" is not a finite number");
    }
    return x;
  }
};

InputFile read_input_file(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw TurbineFileError(path + ": cannot read");
  InputFile f{path, {}, {}};
  std::string line;
  while (std::getline(in, line)) {
    f.lines.push_back(line);
    std::istringstream words(line);
    std::string value, key;
    // emplace leaves an existing key alone, which is what keeps the first of duplicates. The size
    // is taken after push_back, so it is the line number counted from 1.
    if (words >> value >> key) f.values.emplace(key, std::make_pair(value, static_cast<int>(f.lines.size())));
  }
  return f;
}

std::string unquoted(const std::string &s) {
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

double read_blade_inertia(const std::string &bladePath, double hubRadius, double tipRadius, double preconeDeg) {
  const InputFile f = read_input_file(bladePath);
  const double stations = f.number("NBlInpSt");
  const double scale = f.number("AdjBlMs");
  std::size_t header = 0;
  while (header < f.lines.size()) {
    std::istringstream words(f.lines[header]);
    std::string first;
    if (words >> first && first == "BlFract") break;
    ++header;
  }
  if (header == f.lines.size()) {
    throw TurbineFileError(bladePath + ": no table of distributed blade properties (a BlFract header)");
  }
  const double cosine = std::cos(preconeDeg * (pi / 180.0));
  double integral = 0.0;
  double previousR = 0.0, previousDensity = 0.0, previousFraction = 0.0;
  for (int k = 0; k < static_cast<int>(stations); ++k) {
    const std::size_t n = header + 2 + static_cast<std::size_t>(k);
    double fraction = 0.0, pitchAxis = 0.0, twist = 0.0, mass = 0.0;
    // Past the end of the file an empty text stands in for the line, so a table shorter than
    // NBlInpSt fails the extraction below and is reported by station.
    std::istringstream words(n < f.lines.size() ? f.lines[n] : std::string());
    if (!(words >> fraction >> pitchAxis >> twist >> mass)) {
      throw TurbineFileError(bladePath + ":" + std::to_string(n + 1) + ": blade station " + std::to_string(k + 1) +
                             " of " + std::to_string(static_cast<int>(stations)) + " needs BlFract and BMassDen");
    }
    if ((k > 0 && !(fraction > previousFraction)) || !(mass >= 0.0)) {
      throw TurbineFileError(bladePath + ":" + std::to_string(n + 1) +
                             ": BlFract must increase and BMassDen must not be negative");
    }
    // BlFract runs from the hub radius (0) to the tip (1): with radii of 1.5 and 63 m, a fraction
    // of 0.5 gives r = 32.25 m.
    const double r = hubRadius + fraction * (tipRadius - hubRadius);
    const double arm = r * cosine;
    const double density = (mass * scale) * arm * arm;
    // The first station only supplies the previous values. After it, densities of 100 and 300 at
    // stations 2 m apart add 400. The width is taken along the blade (r, not arm), because the
    // mass is given per length of blade.
    if (k > 0) integral += 0.5 * (density + previousDensity) * (r - previousR);
    previousR = r;
    previousDensity = density;
    previousFraction = fraction;
  }
  return integral;
}

CaseRotor read_case_rotor(const std::string &elastodynPath) {
  const InputFile f = read_input_file(elastodynPath);
  CaseRotor rotor{};
  rotor.blades = static_cast<int>(f.number("NumBl"));
  rotor.tipRadius = f.number("TipRad");
  rotor.hubRadius = f.number("HubRad");
  // With these bounds a rising BlFract gives a rising r, so each trapezoid has a positive width.
  if (!(rotor.tipRadius > rotor.hubRadius && rotor.hubRadius > 0.0)) {
    throw TurbineFileError(elastodynPath + ": TipRad must exceed HubRad, and HubRad be above 0");
  }
  rotor.preconeDeg = f.number("PreCone(1)");
  rotor.gearboxRatio = f.number("GBRatio");
  if (!(rotor.gearboxRatio > 0.0)) throw TurbineFileError(elastodynPath + ": GBRatio must be above 0");
  rotor.hubInertia = f.number("HubIner");
  rotor.generatorInertia = f.number("GenIner");
  // A relative BldFile1 is joined to the ElastoDyn file's folder; an absolute one replaces that
  // folder, as the path operator / defines it.
  const std::filesystem::path blade =
      std::filesystem::path(elastodynPath).parent_path() / unquoted(f.text("BldFile1"));
  rotor.bladeInertia = read_blade_inertia(blade.string(), rotor.hubRadius, rotor.tipRadius, rotor.preconeDeg);
  return rotor;
}

}  // namespace ostrel::sim
