/*
 * Decides whether a loaded library computes exactly what the linked control law computes. It first
 * compares fixed data, the model pointer and the constant record, and then runs library and law
 * side by side through a long made-up run, comparing outputs and states after each step. The
 * library works on global records, so they are saved before the probe and put back when the
 * function ends, by return or by exception. The first mismatch ends the check with an exception
 * that describes it.
 */
#include "identity_check.hpp"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "ostrel/controller.hpp"
#include "support/bit_pattern.hpp"

namespace ostrel_replay {
namespace {

// The library's writable records, saved and put back around the probe.
class SavedRecords {
 public:
  explicit SavedRecords(const ostrel_tools::ExportedController &c)
      : c_(c), u_(*c.u), y_(*c.y), modelRecord_(*c.modelRecord) {
    std::memcpy(&dw_, c.dw, sizeof dw_);
  }
  // Runs during stack unwinding too, so a library refused halfway through the probe also gets its
  // records back.
  ~SavedRecords() {
    *c_.u = u_;
    *c_.y = y_;
    std::memcpy(c_.dw, &dw_, sizeof dw_);
    *c_.modelRecord = modelRecord_;
  }
  // A copy would restore the records a second time, at a moment nobody chose.
  SavedRecords(const SavedRecords &) = delete;
  SavedRecords &operator=(const SavedRecords &) = delete;

 private:
  // Held by reference, so the bound controller must outlive this object.
  const ostrel_tools::ExportedController &c_;
  Ostrel_Inputs u_;
  Ostrel_Outputs y_;
  Ostrel_States dw_;
  Ostrel_ModelRecord modelRecord_;
};

// Returns the offset, counted from 0, of the first difference, or size when the blocks are equal;
// the caller tests for equality by comparing with size.
std::size_t first_differing_byte(const void *a, const void *b, std::size_t size) {
  const unsigned char *x = static_cast<const unsigned char *>(a);
  const unsigned char *y = static_cast<const unsigned char *>(b);
  std::size_t k = 0;
  while (k < size && x[k] == y[k]) {
    ++k;
  }
  return k;
}

struct ProbeStep {
  double rotorSpeedRpm;
  double windSpeedMps;
};

// Every wind from calm to storm, held long enough for the filtered wind to
// cross each table, with rotor speeds from standstill to overspeed: every
// table of the law is read on the way.
std::vector<ProbeStep> probe_steps() {
  std::vector<ProbeStep> steps;
  const double rotorSpeeds[] = {0.0, 2.0, 3.0, 3.6, 4.4, 4.9, 5.38, 6.5};
  for (int wind = 0; wind <= 30; ++wind) {
    // Each wind lasts 600 steps. The rotor speed changes every 25 steps, so 600 / 25 = 24 changes
    // go through the 8 speeds three times. Over the 31 winds from 0 to 30 that makes 18600 steps.
    for (int k = 0; k < 600; ++k) {
      steps.push_back({rotorSpeeds[(k / 25) % 8], static_cast<double>(wind)});
    }
  }
  return steps;
}

// One compared quantity, as the library and the linked law give it, under the name shown in the
// message.
struct Value {
  const char *name;
  double library;
  double law;
};

std::string describe_difference(const Value &v, std::size_t step) {
  return "its step " + std::to_string(step) + " of a probe gives " + v.name + " " +
         ostrel_tools::describe_bits(v.library) + ", the control law " + ostrel_tools::describe_bits(v.law);
}

}  // namespace

void check_is_ostrel(const ostrel_tools::ExportedController &c, const std::string &path) {
  const std::string refused = "library " + path + " is not the Ostrel controller: ";
  // Done before any library function is called, as is the comparison of the constant record below.
  if (*c.modelPointer != c.modelRecord) {
    throw std::runtime_error(refused + "Ostrel_M does not hold the address of Ostrel_M_");
  }
  // Compares raw bytes instead of fields, so differences in the sign of a zero count too.
  const std::size_t differing = first_differing_byte(c.constP, &ostrel::builtin_parameters().tables, sizeof(Ostrel_Parameters));
  if (differing < sizeof(Ostrel_Parameters)) {
    throw std::runtime_error(refused + "its constant parameter record Ostrel_ConstP differs from the control "
                             "law's at byte " + std::to_string(differing) + " of " +
                             std::to_string(sizeof(Ostrel_Parameters)));
  }
  // Must be taken before c.initialize(), which may already change the records.
  const SavedRecords saved(c);
  ostrel::Controller law;
  // Both sides start from their initialized state; otherwise leftover state would show up as a
  // difference in the first step.
  law.initialize();
  c.initialize();
  const std::vector<ProbeStep> steps = probe_steps();
  for (std::size_t n = 0; n < steps.size(); ++n) {
    law.step(steps[n].rotorSpeedRpm, steps[n].windSpeedMps);
    c.u->RotorSpeed = steps[n].rotorSpeedRpm;
    c.u->WindSpeed = steps[n].windSpeedMps;
    c.step();
    const Ostrel_Outputs &y = law.outputs();
    const Ostrel_States &dw = law.states();
    // Outputs come first, so when an output and a state differ in the same step the message names
    // the output.
    const Value values[] = {{"PitchCmd", c.y->PitchCmd, y.PitchCmd},
                            {"TorqueCmd", c.y->TorqueCmd, y.TorqueCmd},
                            {"WindFilter_state", c.dw->WindFilter_state, dw.WindFilter_state},
                            {"PitchErrorPrev", c.dw->PitchErrorPrev, dw.PitchErrorPrev},
                            {"TorqueOut", c.dw->TorqueOut, dw.TorqueOut},
                            {"TorqueCandidate", c.dw->TorqueCandidate, dw.TorqueCandidate},
                            {"TorquePI_state", c.dw->TorquePI_state, dw.TorquePI_state},
                            {"TorqueRate_state", c.dw->TorqueRate_state, dw.TorqueRate_state},
                            {"NotchA_states[0]", c.dw->NotchA_states[0], dw.NotchA_states[0]},
                            {"NotchA_states[1]", c.dw->NotchA_states[1], dw.NotchA_states[1]},
                            {"NotchB_states[0]", c.dw->NotchB_states[0], dw.NotchB_states[0]},
                            {"NotchB_states[1]", c.dw->NotchB_states[1], dw.NotchB_states[1]}};
    for (const Value &v : values) {
      // Bits are compared instead of using ==, which would take 0.0 and -0.0 as equal and a NaN as
      // different from itself.
      if (!ostrel_tools::same_bits(v.library, v.law)) {
        // Steps are counted from 1 in the message.
        throw std::runtime_error(refused + describe_difference(v, n + 1));
      }
    }
  }
}

}  // namespace ostrel_replay
