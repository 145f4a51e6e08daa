// Writes the golden trajectories of the controller into a folder:
//   generate_golden DIR      (normally tests/data)
// Each scenario drives a fresh controller from deterministic inputs and
// records the outputs and states after every action.
#include <cmath>
#include <limits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/kit/golden_file.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/pi.hpp"

namespace {

namespace golden = ostrel::testing::golden;

using ostrel::kPi;

struct Scenario {
  std::string name;
  std::string description;
  int steps;
  std::function<void(int, Ostrel_Inputs &)> inputs;  // measurements of step k (0-based)
  std::vector<int> reinitializeBefore;               // steps before which the host re-initializes
};

// Wind ramp 3 -> 24 m/s, rotor 2.5 -> 5.6 rpm with a 0.3 rpm swing: all three
// regions, both torque curves, the strong-wind branch and the hold rule.
void operating_sweep(int k, Ostrel_Inputs &u) {
  const double t = k * 0.01;
  u.WindSpeed = 3.0 + 21.0 * t / 60.0 + 0.8 * std::sin(2.0 * kPi * t / 7.0);
  u.RotorSpeed = 2.5 + 3.1 * t / 60.0 + 0.3 * std::sin(2.0 * kPi * t / 4.0);
}

// Rotor far above its reference (40 rpm): every increment hits its limit,
// the pitch climbs to the 70-degree bound and stays there; the torque sits on
// the ceiling. A re-initialization at 35 s, then the rotor slows into region 2
// and the pitch comes back down.
void overspeed(int k, Ostrel_Inputs &u) {
  if (k < 3500) {
    u.RotorSpeed = 40.0 + 0.5 * std::sin(k * 0.02);
    u.WindSpeed = 8.0;
  } else {
    u.RotorSpeed = 4.0 + 0.2 * std::sin(k * 0.013);
    u.WindSpeed = 5.0;
  }
}

// Non-finite measurements: infinite and NaN wind (repaired by re-initialization),
// a negative-infinite and a NaN rotor speed (the pitch stays NaN for good, the
// torque loop is repaired by re-initialization).
void faults(int k, Ostrel_Inputs &u) {
  u.RotorSpeed = 4.5 + 0.4 * std::sin(k * 0.011);
  u.WindSpeed = 9.0 + 1.5 * std::sin(k * 0.004);
  if (k == 500) u.WindSpeed = std::numeric_limits<double>::infinity();
  if (k == 1500) u.WindSpeed = std::numeric_limits<double>::quiet_NaN();
  if (k == 2200) u.WindSpeed = -std::numeric_limits<double>::infinity();
  if (k == 2800) u.RotorSpeed = -std::numeric_limits<double>::infinity();
  if (k == 3200) u.RotorSpeed = std::numeric_limits<double>::quiet_NaN();
}

const std::vector<Scenario> &scenarios() {
  static const std::vector<Scenario> all = {
      {"operating_sweep", "wind 3 to 24 m/s, rotor 2.5 to 5.6 rpm: all regions, strong wind, hold rule", 6000,
       operating_sweep, {}},
      {"overspeed", "rotor at 40 rpm: pitch at the 70-degree bound, torque at the ceiling, re-initialization", 5000,
       overspeed, {3500}},
      {"faults", "infinite and NaN measurements and the re-initializations that repair what they can", 4000, faults,
       {1000, 2000, 2600, 3600}},
  };
  return all;
}

bool write_scenario(const Scenario &s, const std::string &dir) {
  const std::string path = dir + "/golden_" + s.name + ".csv";
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  std::fprintf(out, "# Ostrel golden trajectory %s: %s\n", s.name.c_str(), s.description.c_str());
  std::fprintf(out, "# Made by generate_golden; regenerate with: scripts/regenerate-golden.sh\n");
  std::fprintf(out, "%s\n", golden::fingerprint_line(ostrel::fingerprint(ostrel::builtin_parameters())).c_str());
  std::fprintf(out, "# action init: Ostrel_initialize; action step: write RotorSpeed and WindSpeed, then Ostrel_step.\n");
  std::fprintf(out, "# After each action: the inputs, outputs and states, as bits (hex) and decimal.\n");
  std::fprintf(out, "%s\n", golden::header().c_str());

  ostrel::Controller c;
  c.initialize();
  std::fprintf(out, "%s\n", golden::format_row(golden::snapshot("init", c.inputs(), c.outputs(), c.states())).c_str());
  std::size_t nextReinit = 0;
  for (int k = 0; k < s.steps; ++k) {
    if (nextReinit < s.reinitializeBefore.size() && s.reinitializeBefore[nextReinit] == k) {
      c.initialize();
      std::fprintf(out, "%s\n", golden::format_row(golden::snapshot("init", c.inputs(), c.outputs(), c.states())).c_str());
      ++nextReinit;
    }
    s.inputs(k, c.inputs());
    c.step();
    std::fprintf(out, "%s\n", golden::format_row(golden::snapshot("step", c.inputs(), c.outputs(), c.states())).c_str());
  }
  const bool ok = std::fclose(out) == 0;
  std::printf("%s: %d steps\n", path.c_str(), s.steps);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  for (const auto &s : scenarios()) {
    if (!write_scenario(s, argv[1])) {
      return 1;
    }
  }
  return 0;
}
