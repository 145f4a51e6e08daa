// Every lane width of the bank against one ostrel::Controller per bank
// controller, on the same set and measurements: every command and every state
// field after every step, by bit pattern (any NaN equals any NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "operating_inputs.hpp"
#include "ostrel/bank.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/parameter_file.hpp"
#include "tests/kit/bit_pattern.hpp"

namespace {

// 19 = 2 x 8 + 3: the widest steps leave controllers to the scalar one.
constexpr size_t kControllers = 19;

using ostrel::testing::same_bits;

std::string hex(double v) { return ostrel::testing::describe_bits(v); }

// The first state field where two records differ, or the empty string: every
// double from the notch states to the minimum pitch's second derivatives,
// and every index cell. (The spline work records hold addresses only.)
std::string first_difference(const Ostrel_States &bank, const Ostrel_States &scalar) {
  const size_t doublesFrom = offsetof(Ostrel_States, NotchA_states);
  const size_t doublesTo = offsetof(Ostrel_States, MinPitch_secondDerivs) + sizeof scalar.MinPitch_secondDerivs;
  for (size_t at = doublesFrom; at < doublesTo; at += sizeof(double)) {
    double a, b;
    std::memcpy(&a, reinterpret_cast<const char *>(&bank) + at, sizeof a);
    std::memcpy(&b, reinterpret_cast<const char *>(&scalar) + at, sizeof b);
    if (!same_bits(a, b)) {
      return "double at byte " + std::to_string(at) + ": bank " + hex(a) + ", controller " + hex(b);
    }
  }
  const uint32_t bankCells[] = {bank.SpeedRef_index,   bank.RegionLimit_index,    bank.TorqueLow_index[0],
                                bank.TorqueHigh_index[0], bank.RegionSetpoint_index, bank.MinPitch_index[0]};
  const uint32_t scalarCells[] = {scalar.SpeedRef_index,   scalar.RegionLimit_index,    scalar.TorqueLow_index[0],
                                  scalar.TorqueHigh_index[0], scalar.RegionSetpoint_index, scalar.MinPitch_index[0]};
  for (size_t i = 0; i < 6; ++i) {
    if (bankCells[i] != scalarCells[i]) {
      return "index cell " + std::to_string(i) + ": bank " + std::to_string(bankCells[i]) + ", controller " +
             std::to_string(scalarCells[i]);
    }
  }
  return "";
}

using ostrel::bench::Measurement;

// Measurements of a case: steps x controllers.
struct Inputs {
  std::vector<std::vector<Measurement>> steps;
};

Inputs generate(size_t stepCount, Measurement (*at)(size_t step, size_t controller)) {
  Inputs in;
  for (size_t n = 0; n < stepCount; ++n) {
    std::vector<Measurement> row;
    for (size_t k = 0; k < kControllers; ++k) {
      row.push_back(at(n, k));
    }
    in.steps.push_back(row);
  }
  return in;
}

Measurement smooth(size_t n, size_t k) {
  // regions 1 to 3, both sides of the strong-wind threshold, each controller in its own phase
  const double t = static_cast<double>(n) * 0.01 + static_cast<double>(k);
  return {4.4 + 1.4 * std::sin(0.9 * t), 12.0 + 9.0 * std::sin(0.23 * t)};
}

Inputs recorded(size_t stepCount) {
  static const std::vector<Measurement> trajectory = ostrel::bench::recorded_trajectory(OSTREL_TRAJECTORY_FILE);
  Inputs in;
  for (size_t n = 0; n < stepCount; ++n) {
    std::vector<Measurement> row;
    for (size_t k = 0; k < kControllers; ++k) {
      row.push_back(trajectory[(n + 811 * k) % trajectory.size()]);  // each controller shifted in time
    }
    in.steps.push_back(row);
  }
  return in;
}

Inputs random_jumps(size_t stepCount) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> rotor(-1.0, 9.0);
  std::uniform_real_distribution<double> wind(-5.0, 60.0);
  Inputs in;
  for (size_t n = 0; n < stepCount; ++n) {
    std::vector<Measurement> row;
    for (size_t k = 0; k < kControllers; ++k) {
      row.push_back({rotor(random), wind(random)});
    }
    in.steps.push_back(row);
  }
  return in;
}

Measurement overspeed(size_t n, size_t k) {
  // far above rated: the pitch runs onto its bound at its greatest rate;
  // every other controller swings back below rated, off the bound and onto
  // it again, so that a pack holds lanes on and off the bound
  const double t = static_cast<double>(n) * 0.01 + static_cast<double>(k);
  const double rotor = (k % 2 == 0) ? 60.0 + std::sin(t) : 45.0 + 42.0 * std::sin(0.15 * t);
  return {rotor, 14.0 + 9.0 * std::sin(0.1 * t)};  // the filtered wind crosses the minimum pitch table
}

// Every breakpoint of every table the step searches, and both zeros.
std::vector<double> breakpoints(const ostrel::ParameterSet &set, bool windSide) {
  const Ostrel_Parameters &p = set.tables;
  std::vector<double> v{0.0, -0.0};
  if (windSide) {
    v.insert(v.end(), p.SpeedRef_bp, p.SpeedRef_bp + set.SpeedRef_points);
    v.insert(v.end(), p.MinPitch_bp, p.MinPitch_bp + p.MinPitch_lastIndex + 1U);
    const ostrel::PitchSchedule &s = set.pitchSchedule;
    v.insert(v.end(), s.PitchSchedule_bp, s.PitchSchedule_bp + s.PitchSchedule_points);
  } else {
    v.insert(v.end(), p.Region_bp, p.Region_bp + ostrel::kRegionPoints);
    v.insert(v.end(), p.TorqueLow_bp, p.TorqueLow_bp + p.TorqueLow_lastIndex + 1U);
    v.insert(v.end(), p.TorqueHigh_bp, p.TorqueHigh_bp + p.TorqueHigh_lastIndex + 1U);
  }
  return v;
}

Inputs on_breakpoints(const ostrel::ParameterSet &set, size_t stepCount) {
  const std::vector<double> rotor = breakpoints(set, false);
  const std::vector<double> wind = breakpoints(set, true);
  Inputs in;
  for (size_t n = 0; n < stepCount; ++n) {
    std::vector<Measurement> row;
    for (size_t k = 0; k < kControllers; ++k) {
      row.push_back({rotor[(n + k) % rotor.size()], wind[(3 * n + k) % wind.size()]});
    }
    in.steps.push_back(row);
  }
  return in;
}

// Smooth measurements with `special` in place of some of them, at times that
// differ between controllers and between the two inputs.
Inputs with_special(size_t stepCount, double special) {
  Inputs in = generate(stepCount, smooth);
  for (size_t n = 0; n < stepCount; ++n) {
    for (size_t k = 0; k < kControllers; ++k) {
      Measurement &m = in.steps[n][k];
      if ((n + 7 * k) % 97 == 50) m.rotorSpeed = special;
      if ((n + 5 * k) % 89 == 60) m.windSpeed = special;
      if ((n + 3 * k) % 101 == 70) m.rotorSpeed = -special;
      if ((n + 11 * k) % 103 == 80) m.windSpeed = -special;
    }
  }
  return in;
}

// The bank at `lanes` against scalar controllers; the number of steps at
// which some controller's pitch bound acted (its minimum pitch not looked up).
size_t expect_same(const ostrel::ParameterSet &set, unsigned lanes, const Inputs &in) {
  ostrel::VectorBank bank(set, kControllers);
  EXPECT_TRUE(bank.ok());
  EXPECT_TRUE(bank.force_lanes(lanes));
  EXPECT_EQ(bank.lanes(), lanes);
  std::vector<std::unique_ptr<ostrel::Controller>> controllers;
  for (size_t k = 0; k < kControllers; ++k) {
    controllers.push_back(std::make_unique<ostrel::Controller>(set));
    controllers.back()->initialize();
  }
  bank.initialize();

  size_t boundSteps = 0;
  std::vector<double> rotor(kControllers), wind(kControllers), pitch(kControllers), torque(kControllers);
  for (size_t n = 0; n < in.steps.size(); ++n) {
    for (size_t k = 0; k < kControllers; ++k) {
      rotor[k] = in.steps[n][k].rotorSpeed;
      wind[k] = in.steps[n][k].windSpeed;
    }
    bank.step(rotor.data(), wind.data(), pitch.data(), torque.data());
    bool bound = false;
    for (size_t k = 0; k < kControllers; ++k) {
      const ostrel::StepResult r = controllers[k]->step(rotor[k], wind[k]);
      bound = bound || !r.signals.minimumPitchLookedUp;
      Ostrel_Outputs y;
      Ostrel_States dw;
      bank.read_records(k, y, dw);
      const std::string where = "step " + std::to_string(n) + ", controller " + std::to_string(k) + ", rpm " +
                                hex(rotor[k]) + ", wind " + hex(wind[k]);
      if (!same_bits(pitch[k], r.commands.pitchDeg) || !same_bits(y.PitchCmd, r.commands.pitchDeg)) {
        ADD_FAILURE() << where << ": pitch " << hex(pitch[k]) << ", controller " << hex(r.commands.pitchDeg);
        return boundSteps;
      }
      if (!same_bits(torque[k], r.commands.torqueNm) || !same_bits(y.TorqueCmd, r.commands.torqueNm)) {
        ADD_FAILURE() << where << ": torque " << hex(torque[k]) << ", controller " << hex(r.commands.torqueNm);
        return boundSteps;
      }
      const std::string state = first_difference(dw, controllers[k]->states());
      if (!state.empty()) {
        ADD_FAILURE() << where << ": " << state;
        return boundSteps;
      }
    }
    boundSteps += bound ? 1U : 0U;
  }
  return boundSteps;
}

// The built-in set with a pitch-gain schedule and without the strong-wind rule.
ostrel::ParameterSet scheduled_set() {
  std::ifstream file(OSTREL_BUILTIN_PARAMETER_FILE);
  std::stringstream text;
  text << file.rdbuf();
  std::string toml = text.str();
  const auto replace = [&toml](const std::string &from, const std::string &to) {
    const size_t at = toml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) toml.replace(at, from.size(), to);
  };
  replace("StrongWindRule = true", "StrongWindRule = false");
  replace("[pitch]\n",
          "[pitch]\n"
          "PitchSchedule_bp = [4.0, 9.0, 11.5, 14.0, 18.0, 25.0]\n"
          "PitchProportionalGain_table = [0.6, 0.8, 1.0, 0.9, 0.7, 0.5]\n"
          "PitchIntegralGain_table = [-0.06, -0.08, -0.095, -0.09, -0.07, -0.05]\n");
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_TRUE(ostrel::parse_parameter_set(toml, "<scheduled>", set, error)) << error;
  EXPECT_EQ(set.pitchSchedule.PitchSchedule_points, 6U);
  EXPECT_FALSE(set.scalars.StrongWindRule);
  return set;
}

struct Case {
  const char *name;
  Inputs (*make)(const ostrel::ParameterSet &set);
};

const Case kCases[] = {
    {"smooth", [](const ostrel::ParameterSet &) { return generate(1500, smooth); }},
    {"recorded trajectory", [](const ostrel::ParameterSet &) { return recorded(1500); }},
    {"random jumps", [](const ostrel::ParameterSet &) { return random_jumps(1500); }},
    {"overspeed", [](const ostrel::ParameterSet &) { return generate(6000, overspeed); }},
    {"breakpoints and signed zeros", [](const ostrel::ParameterSet &s) { return on_breakpoints(s, 1500); }},
    {"infinities", [](const ostrel::ParameterSet &) {
       return with_special(1500, std::numeric_limits<double>::infinity());
     }},
    {"NaNs", [](const ostrel::ParameterSet &) { return with_special(1500, std::nan("")); }},
};

std::vector<unsigned> lane_widths() {
  std::vector<unsigned> widths;
  for (unsigned lanes : {1U, 4U, 8U}) {
    ostrel::VectorBank probe(ostrel::builtin_parameters(), 0);
    if (probe.force_lanes(lanes)) {
      widths.push_back(lanes);
    }
  }
  return widths;
}

void run_every_case(const ostrel::ParameterSet &set) {
  for (const Case &c : kCases) {
    const Inputs in = c.make(set);
    for (unsigned lanes : lane_widths()) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(lanes) + " lanes");
      const size_t boundSteps = expect_same(set, lanes, in);
      if (std::string(c.name) == "overspeed") {
        EXPECT_GT(boundSteps, 0U) << "the pitch never reached its bound";
      }
    }
  }
}

TEST(BankEquivalence, LaneWidthsOfThisMachine) {
  const std::vector<unsigned> widths = lane_widths();
  std::string text;
  for (unsigned w : widths) text += " " + std::to_string(w);
  std::printf("lane widths run here:%s\n", text.c_str());
  EXPECT_EQ(widths.front(), 1U);
  EXPECT_EQ(ostrel::VectorBank::widest_lanes(), widths.back());
  EXPECT_FALSE(ostrel::VectorBank(ostrel::builtin_parameters(), 0).force_lanes(2U));
}

TEST(BankEquivalence, BuiltinSet) { run_every_case(ostrel::builtin_parameters()); }

TEST(BankEquivalence, ScheduledSetWithoutStrongWindRule) { run_every_case(scheduled_set()); }

// A bank stepped before any initialization initializes first, as a controller does.
TEST(BankEquivalence, StepBeforeInitialization) {
  const ostrel::ParameterSet &set = ostrel::builtin_parameters();
  for (unsigned lanes : lane_widths()) {
    ostrel::VectorBank bank(set, kControllers);
    ASSERT_TRUE(bank.force_lanes(lanes));
    ostrel::Controller c(set);
    std::vector<double> rotor(kControllers, 4.7), wind(kControllers, 10.5), pitch(kControllers), torque(kControllers);
    bank.step(rotor.data(), wind.data(), pitch.data(), torque.data());
    const ostrel::StepResult r = c.step(4.7, 10.5);
    Ostrel_Outputs y;
    Ostrel_States dw;
    bank.read_records(kControllers - 1, y, dw);
    EXPECT_TRUE(same_bits(torque[0], r.commands.torqueNm));
    EXPECT_EQ(first_difference(dw, c.states()), "") << lanes << " lanes";
  }
}

// The bank in memory of the caller's steps as the owning one does.
TEST(BankEquivalence, PlacedArrays) {
  const ostrel::ParameterSet &set = ostrel::builtin_parameters();
  std::vector<unsigned char> memory(ostrel::VectorBank::array_bytes(kControllers) + ostrel::VectorBank::kArrayAlignment);
  void *aligned = memory.data() + (ostrel::VectorBank::kArrayAlignment -
                                   reinterpret_cast<uintptr_t>(memory.data()) % ostrel::VectorBank::kArrayAlignment);
  std::memset(aligned, 0x5a, ostrel::VectorBank::array_bytes(kControllers));  // not all-zero: the bank clears it
  ostrel::VectorBank placed(set, kControllers, aligned);
  ostrel::VectorBank owned(set, kControllers);
  placed.initialize();
  owned.initialize();
  std::vector<double> pitchA(kControllers), torqueA(kControllers), pitchB(kControllers), torqueB(kControllers);
  const Inputs in = recorded(50);
  for (const std::vector<Measurement> &row : in.steps) {
    std::vector<double> rotor, wind;
    for (const Measurement &m : row) {
      rotor.push_back(m.rotorSpeed);
      wind.push_back(m.windSpeed);
    }
    placed.step(rotor.data(), wind.data(), pitchA.data(), torqueA.data());
    owned.step(rotor.data(), wind.data(), pitchB.data(), torqueB.data());
  }
  for (size_t k = 0; k < kControllers; ++k) {
    EXPECT_TRUE(same_bits(pitchA[k], pitchB[k]) && same_bits(torqueA[k], torqueB[k])) << k;
  }
}

}  // namespace
