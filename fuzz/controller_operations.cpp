#include "controller_operations.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>

#include "check.hpp"
#include "ostrel/controller.hpp"
#include "lookup_operations.hpp"

namespace ostrel::fuzz {

namespace {

// One controller seen through its records and entry points.
struct Instance {
  Ostrel_Inputs *u;
  Ostrel_Outputs *y;
  Ostrel_States *dw;
  std::function<void()> initialize;
  std::function<void()> step;
  std::function<void()> terminate;
};

Instance view(ostrel::Controller &c) {
  return {&c.inputs(), &c.outputs(), &c.states(), [&c] { c.initialize(); }, [&c] { c.step(); }, [] {}};
}

Instance view(ExportedLibrary &lib) { return {lib.u, lib.y, lib.dw, lib.initialize, lib.step, lib.terminate}; }

// The index cells and the largest value each may hold: a search may start
// anywhere in 0 .. last index.
struct IndexCell {
  uint32_t &(*cell)(Ostrel_States &);
  uint32_t last;
};
const IndexCell kIndexCells[] = {
    {[](Ostrel_States &dw) -> uint32_t & { return dw.SpeedRef_index; }, 148U},
    {[](Ostrel_States &dw) -> uint32_t & { return dw.RegionLimit_index; }, 2U},
    {[](Ostrel_States &dw) -> uint32_t & { return dw.RegionSetpoint_index; }, 2U},
    {[](Ostrel_States &dw) -> uint32_t & { return dw.TorqueLow_index[0]; }, 25U},
    {[](Ostrel_States &dw) -> uint32_t & { return dw.TorqueHigh_index[0]; }, 19U},
    {[](Ostrel_States &dw) -> uint32_t & { return dw.MinPitch_index[0]; }, 71U},
};
constexpr uint32_t kIndexCellCount = sizeof kIndexCells / sizeof kIndexCells[0];

// The real-valued part of the state record: every field before the pointers.
constexpr std::size_t kRealStateCount = offsetof(Ostrel_States, TorqueLow_bpVectors) / sizeof(double);

double real_state(const Ostrel_States &dw, std::size_t k) {
  double v;
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(&dw) + k * sizeof(double), sizeof v);
  return v;
}

const ostrel::Controller &initialized_reference() {
  static ostrel::Controller reference;
  static const bool ready = (reference.initialize(), true);
  (void)ready;
  return reference;
}

// The buffers and cells that only a lookup of more than one dimension would use
// stay +0.0, and so does the sweep entry past the last one the preparation writes.
void check_untouched_buffers(const Ostrel_States &dw) {
  FUZZ_REQUIRE(is_positive_zero(dw.MinPitch_outB[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueLow_outB[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueHigh_outB[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.MinPitch_nextSecondDerivs[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueLow_nextSecondDerivs[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueHigh_nextSecondDerivs[0]));
  FUZZ_REQUIRE(is_positive_zero(dw.MinPitch_sweepWork[71]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueLow_sweepWork[25]));
  FUZZ_REQUIRE(is_positive_zero(dw.TorqueHigh_sweepWork[19]));
  FUZZ_REQUIRE(dw.MinPitch_splineWork.ReservedA == nullptr && dw.MinPitch_splineWork.ReservedB == nullptr);
  FUZZ_REQUIRE(dw.TorqueLow_splineWork.ReservedA == nullptr && dw.TorqueLow_splineWork.ReservedB == nullptr);
  FUZZ_REQUIRE(dw.TorqueHigh_splineWork.ReservedA == nullptr && dw.TorqueHigh_splineWork.ReservedB == nullptr);
}

bool in_unit_interval(double f) { return f >= 0.0 && 1.0 >= f; }

void check_always(Instance &c) {
  check_untouched_buffers(*c.dw);
  Ostrel_States &dw = *c.dw;
  for (const IndexCell &cell : kIndexCells) {
    FUZZ_REQUIRE(cell.cell(dw) <= cell.last);
  }
  FUZZ_REQUIRE(in_unit_interval(dw.MinPitch_fraction[0]));
  FUZZ_REQUIRE(in_unit_interval(dw.TorqueLow_fraction[0]));
  FUZZ_REQUIRE(in_unit_interval(dw.TorqueHigh_fraction[0]));
}

// What the documented NaN flow predicts for a step, from the state before it.
struct NanForecast {
  bool pitchError;    // a NaN in the pitch error chain: the error and PitchCmd become NaN
  bool pitchCommand;  // a NaN PitchCmd plus any increment stays NaN
  bool torque;        // a NaN rotor speed, or NaN torque states: TorqueCmd becomes NaN
};

NanForecast forecast(const Instance &c) {
  const Ostrel_States &dw = *c.dw;
  const bool rotorNan = std::isnan(c.u->RotorSpeed);
  const bool notchNan = std::isnan(dw.NotchA_states[0]) || std::isnan(dw.NotchA_states[1]) ||
                        std::isnan(dw.NotchB_states[0]) || std::isnan(dw.NotchB_states[1]);
  const bool torqueStatesNan = std::isnan(dw.TorqueOut) && std::isnan(dw.TorquePI_state);
  return {rotorNan || notchNan || std::isnan(dw.PitchErrorPrev), std::isnan(c.y->PitchCmd),
          rotorNan || torqueStatesNan};
}

void check_after_step(const Instance &c, const NanForecast &nan) {
  const Ostrel_States &dw = *c.dw;
  FUZZ_REQUIRE(bits_of(c.y->TorqueCmd) == bits_of(dw.TorqueRate_state));
  FUZZ_REQUIRE(!std::isfinite(c.y->PitchCmd) || 70.0 >= c.y->PitchCmd);
  FUZZ_REQUIRE(!nan.pitchError || (std::isnan(c.y->PitchCmd) && std::isnan(dw.PitchErrorPrev)));
  FUZZ_REQUIRE(!nan.pitchCommand || std::isnan(c.y->PitchCmd));
  FUZZ_REQUIRE(!nan.torque || std::isnan(c.y->TorqueCmd));
  // every lookup of the step overwrote its cell with its answer
  FUZZ_REQUIRE(dw.RegionLimit_index == dw.RegionSetpoint_index);
  FUZZ_REQUIRE(dw.SpeedRef_index <= 147U);
  FUZZ_REQUIRE(dw.TorqueLow_index[0] <= 24U);
  FUZZ_REQUIRE(dw.TorqueHigh_index[0] <= 18U);
}

// Initialization prepares bit-identical lookups, sets the five initial states
// and leaves everything else as it was.
void check_after_initialize(const Instance &c, const Ostrel_Inputs &uBefore, const Ostrel_Outputs &yBefore,
                            const Ostrel_States &before) {
  const Ostrel_States &dw = *c.dw;
  const Ostrel_States &ref = initialized_reference().states();
  FUZZ_REQUIRE(std::memcmp(c.u, &uBefore, sizeof uBefore) == 0);
  FUZZ_REQUIRE(std::memcmp(c.y, &yBefore, sizeof yBefore) == 0);
  FUZZ_REQUIRE(bits_of(dw.WindFilter_state) == bits_of(10.0));
  FUZZ_REQUIRE(bits_of(dw.TorqueOut) == bits_of(13306168.624807244));
  FUZZ_REQUIRE(bits_of(dw.TorqueCandidate) == bits_of(13306168.624807244));
  FUZZ_REQUIRE(bits_of(dw.TorquePI_state) == bits_of(-399.1850587442173));
  FUZZ_REQUIRE(bits_of(dw.TorqueRate_state) == bits_of(1500000.0));
  FUZZ_REQUIRE(std::memcmp(dw.MinPitch_secondDerivs, ref.MinPitch_secondDerivs, sizeof ref.MinPitch_secondDerivs) == 0);
  FUZZ_REQUIRE(std::memcmp(dw.TorqueLow_secondDerivs, ref.TorqueLow_secondDerivs, sizeof ref.TorqueLow_secondDerivs) ==
               0);
  FUZZ_REQUIRE(
      std::memcmp(dw.TorqueHigh_secondDerivs, ref.TorqueHigh_secondDerivs, sizeof ref.TorqueHigh_secondDerivs) == 0);
  FUZZ_REQUIRE(dw.MinPitch_splineWork.TableRec == &dw.MinPitch_tableWork);
  FUZZ_REQUIRE(dw.TorqueLow_splineWork.TableRec == &dw.TorqueLow_tableWork);
  FUZZ_REQUIRE(dw.TorqueHigh_splineWork.TableRec == &dw.TorqueHigh_tableWork);
  // carried over: notch states, pitch error, every index cell, fractions and outputs
  const double carried[] = {before.NotchA_states[0], before.NotchA_states[1], before.NotchB_states[0],
                            before.NotchB_states[1], before.PitchErrorPrev,   before.MinPitch_fraction[0],
                            before.MinPitch_outA[0], before.TorqueLow_outA[0], before.TorqueHigh_outA[0]};
  const double now[] = {dw.NotchA_states[0], dw.NotchA_states[1], dw.NotchB_states[0],
                        dw.NotchB_states[1], dw.PitchErrorPrev,   dw.MinPitch_fraction[0],
                        dw.MinPitch_outA[0], dw.TorqueLow_outA[0], dw.TorqueHigh_outA[0]};
  for (std::size_t k = 0; k < sizeof now / sizeof now[0]; ++k) {
    FUZZ_REQUIRE(bits_of(now[k]) == bits_of(carried[k]));
  }
  for (const IndexCell &cell : kIndexCells) {
    FUZZ_REQUIRE(cell.cell(*c.dw) == cell.cell(const_cast<Ostrel_States &>(before)));
  }
}

// The index cells only tell a search where to start: outputs and every real
// state agree bit for bit whatever the cells held.
void check_agreement(const Instance &a, const Instance &b) {
  FUZZ_REQUIRE(same_bits(a.y->PitchCmd, b.y->PitchCmd));
  FUZZ_REQUIRE(same_bits(a.y->TorqueCmd, b.y->TorqueCmd));
  for (std::size_t k = 0; k < kRealStateCount; ++k) {
    FUZZ_REQUIRE(same_bits(real_state(*a.dw, k), real_state(*b.dw, k)));
  }
}

// Interesting measurement values: table ends, region boundaries, the strong-wind
// threshold, signed zeros and the extremes of binary64.
const double kSpecialValues[] = {0.0,
                                 -0.0,
                                 3.585365232343625,
                                 4.862540927897101,
                                 2.78503431784664,
                                 4.38569614684061,
                                 5.38244527112257,
                                 5.33938570895359,
                                 13.0,
                                 3.0,
                                 10.1,
                                 10.2,
                                 25.0,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::min()};
constexpr uint32_t kSpecialCount = sizeof kSpecialValues / sizeof kSpecialValues[0];

class Trio {
 public:
  explicit Trio(ExportedLibrary &library) : instances_{view(primary_), view(shadow_), view(library)} {
    library.reset_to_load_time();
    library_ = &library;
  }

  void step(double rotorSpeed, double windSpeed) {
    NanForecast nan[3];
    for (int k = 0; k < 3; ++k) {
      instances_[k].u->RotorSpeed = rotorSpeed;
      instances_[k].u->WindSpeed = windSpeed;
      nan[k] = forecast(instances_[k]);
      instances_[k].step();
    }
    for (int k = 0; k < 3; ++k) {
      check_after_step(instances_[k], nan[k]);
    }
  }

  void initialize() {
    for (Instance &c : instances_) {
      const Ostrel_Inputs u = *c.u;
      const Ostrel_Outputs y = *c.y;
      const Ostrel_States before = *c.dw;
      c.initialize();
      check_after_initialize(c, u, y, before);
    }
  }

  void terminate() {
    for (Instance &c : instances_) {
      const Ostrel_Inputs u = *c.u;
      const Ostrel_Outputs y = *c.y;
      const Ostrel_States dw = *c.dw;
      c.terminate();
      FUZZ_REQUIRE(std::memcmp(c.u, &u, sizeof u) == 0);
      FUZZ_REQUIRE(std::memcmp(c.y, &y, sizeof y) == 0);
      FUZZ_REQUIRE(std::memcmp(c.dw, &dw, sizeof dw) == 0);
    }
  }

  void write_pitch(double v) {
    for (Instance &c : instances_) c.y->PitchCmd = v;
  }
  void write_torque(double v) {
    for (Instance &c : instances_) c.y->TorqueCmd = v;
  }

  // Each instance gets its own value for the cell, all within the valid range.
  void set_index_cell(ByteReader &in) {
    const IndexCell &cell = kIndexCells[in.below(kIndexCellCount)];
    for (Instance &c : instances_) {
      cell.cell(*c.dw) = in.below(cell.last + 1U);
    }
  }

  void check() {
    for (Instance &c : instances_) {
      check_always(c);
    }
    check_agreement(instances_[0], instances_[1]);
    check_agreement(instances_[0], instances_[2]);
    // the model record stays null and its pointer keeps its address
    FUZZ_REQUIRE(library_->modelRecord->Unused == nullptr);
    FUZZ_REQUIRE(*library_->modelPointer == library_->modelRecord);
  }

 private:
  ostrel::Controller primary_;
  ostrel::Controller shadow_;
  Instance instances_[3];
  ExportedLibrary *library_ = nullptr;
};

}  // namespace

void run_controller_operations(ByteReader &in, ExportedLibrary &library, int operationLimit) {
  Trio trio(library);
  for (int n = 0; n < operationLimit && !in.empty(); ++n) {
    switch (in.byte() % 9U) {
      case 0: {  // measurements with arbitrary bit patterns
        const double rotor = in.raw_double();
        trio.step(rotor, in.raw_double());
        break;
      }
      case 1: {  // measurements in and around the operating range
        const double rotor = in.in_range(-1.0, 8.0);
        trio.step(rotor, in.in_range(-5.0, 40.0));
        break;
      }
      case 2: {  // table ends, boundaries and extremes
        const double rotor = kSpecialValues[in.below(kSpecialCount)];
        trio.step(rotor, kSpecialValues[in.below(kSpecialCount)]);
        break;
      }
      case 3:
        trio.initialize();
        break;
      case 4:
        trio.terminate();
        break;
      case 5:
        trio.write_pitch(in.byte() % 2U ? in.raw_double() : in.in_range(-10.0, 80.0));
        break;
      case 6:
        trio.write_torque(in.raw_double());
        break;
      case 7:
        trio.set_index_cell(in);
        break;
      default:
        run_lookup_operation(in);
        break;
    }
    trio.check();
  }
}

}  // namespace ostrel::fuzz
