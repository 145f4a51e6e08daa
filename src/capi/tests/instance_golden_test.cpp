// An instance's step gives the bits of Ostrel_step for the same history: every
// golden trajectory, commands and recorded states, on created and placed
// instances, interleaved, and split by a snapshot into another instance. Its
// signals are those of the C++ controller's step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance_records.hpp"
#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/golden_file.hpp"

using ostrel::capi::testing::Instance;
using ostrel::capi::testing::new_instance;
using ostrel::capi::testing::snapshot_of;
using ostrel::capi::testing::records_of;
using ostrel::capi::testing::measurements;

namespace {

namespace golden = ostrel::testing::golden;

std::vector<golden::Row> golden_rows(const std::string &name) {
  return golden::read_file(std::string(OSTREL_GOLDEN_DIR) + "/golden_" + name + ".csv");
}

// Plays one golden trajectory on an instance, row by row.
class GoldenPlayer {
 public:
  GoldenPlayer(const std::string &name, ostrel_instance *instance)
      : name_(name), rows_(golden_rows(name)), instance_(instance) {}

  bool done() const { return next_ >= rows_.size(); }
  std::size_t rows() const { return rows_.size(); }
  void move_to(ostrel_instance *instance) { instance_ = instance; }

  // Plays the next row and checks the commands and the recorded values.
  void play_row() {
    const golden::Row &expected = rows_[next_];
    const std::string where = name_ + " row " + std::to_string(next_ + 1) + " (" + expected.action + ")";
    ++next_;
    if (expected.action == "init") {
      ASSERT_EQ(ostrel_initialize(instance_), OSTREL_OK) << where;
    } else {
      ostrel_outputs out;
      ASSERT_EQ(ostrel_step(instance_, &in(expected), &out), OSTREL_OK) << where;
      EXPECT_BITS(out.pitch_command_deg, expected.values[2]) << where;
      EXPECT_BITS(out.torque_command_nm, expected.values[3]) << where;
    }
    const ostrel::state::Payload r = records_of(instance_);
    const golden::Row actual = golden::snapshot(expected.action, r.inputs, r.outputs, r.states);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      EXPECT_BITS(actual.values[k], expected.values[k]) << where << ": " << golden::value_names()[k];
    }
  }

 private:
  const ostrel_inputs &in(const golden::Row &row) {
    inputs_ = measurements(row.values[0], row.values[1]);
    return inputs_;
  }

  std::string name_;
  std::vector<golden::Row> rows_;
  ostrel_instance *instance_;
  std::size_t next_ = 0;
  ostrel_inputs inputs_{};
};

class Trajectory : public ::testing::TestWithParam<const char *> {};

TEST_P(Trajectory, ReproducedOnANewInstance) {
  Instance instance = new_instance();
  GoldenPlayer player(GetParam(), instance.get());
  ASSERT_GT(player.rows(), 1U);
  while (!player.done() && !HasFatalFailure()) {
    player.play_row();
  }
}

TEST_P(Trajectory, ReproducedOnAPlacedInstance) {
  alignas(alignof(std::max_align_t)) static unsigned char memory[1 << 14];
  ASSERT_LE(ostrel_instance_size(), sizeof memory);
  Instance instance(ostrel_place(memory, sizeof memory));
  ASSERT_NE(instance, nullptr);
  GoldenPlayer player(GetParam(), instance.get());
  while (!player.done() && !HasFatalFailure()) {
    player.play_row();
  }
}

// Halfway through, the state moves through a snapshot into a second
// instance, which plays the rest: one history, the same bits.
TEST_P(Trajectory, ReproducedAcrossASnapshotIntoAnotherInstance) {
  Instance first = new_instance();
  Instance second = new_instance();
  GoldenPlayer player(GetParam(), first.get());
  for (std::size_t k = 0; k < player.rows() / 2; ++k) {
    player.play_row();
  }
  const std::vector<unsigned char> bytes = snapshot_of(first.get());
  ASSERT_EQ(ostrel_restore(second.get(), bytes.data(), bytes.size()), OSTREL_OK);
  first.reset();  // nothing of the second may point into the first
  player.move_to(second.get());
  while (!player.done() && !HasFatalFailure()) {
    player.play_row();
  }
}

TEST_P(Trajectory, SignalsAreTheCppControllersStepSignals) {
  Instance instance = new_instance();
  ostrel::Controller controller;
  for (const golden::Row &row : golden_rows(GetParam())) {
    if (row.action == "init") {
      ASSERT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
      controller.initialize();
      continue;
    }
    const ostrel_inputs in = measurements(row.values[0], row.values[1]);
    ostrel_outputs out;
    ASSERT_EQ(ostrel_step(instance.get(), &in, &out), OSTREL_OK);
    const ostrel::StepResult r = controller.step(in.rotor_speed_rpm, in.wind_speed_mps);
    ASSERT_BITS(out.pitch_command_deg, r.commands.pitchDeg);
    ASSERT_BITS(out.torque_command_nm, r.commands.torqueNm);
    ASSERT_BITS(out.filtered_rotor_speed_rpm, r.signals.filteredRotorSpeedRpm);
    ASSERT_BITS(out.filtered_wind_speed_mps, r.signals.filteredWindSpeedMps);
    ASSERT_BITS(out.speed_reference_rpm, r.signals.speedReferenceRpm);
    ASSERT_BITS(out.pitch_error_rpm, r.signals.pitchErrorRpm);
    ASSERT_BITS(out.minimum_pitch_deg, r.signals.minimumPitchDeg);
    ASSERT_BITS(out.torque_lower_limit_nm, r.signals.torqueLowerLimitNm);
    ASSERT_BITS(out.torque_upper_limit_nm, r.signals.torqueUpperLimitNm);
    ASSERT_BITS(out.speed_setpoint_rpm, r.signals.speedSetpointRpm);
    ASSERT_BITS(out.torque_setpoint_nm, r.signals.torqueSetpointNm);
    ASSERT_EQ(out.minimum_pitch_looked_up, r.signals.minimumPitchLookedUp ? 1 : 0);
    ASSERT_EQ(out.strong_wind, r.signals.strongWind ? 1 : 0);
    ASSERT_EQ(out.limit_region, r.signals.limitRegion);
    ASSERT_EQ(out.setpoint_region, r.signals.setpointRegion);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, Trajectory, ::testing::Values("operating_sweep", "overspeed", "faults"));

// Two instances stepped in turn each follow their own recording: a step of
// one would show in the other's states at once.
TEST(IndependentInstances, InterleavedTrajectoriesEachReproduced) {
  Instance a = new_instance();
  Instance b = new_instance();
  GoldenPlayer sweep("operating_sweep", a.get());
  GoldenPlayer overspeed("overspeed", b.get());
  while ((!sweep.done() || !overspeed.done()) && !HasFatalFailure()) {
    for (GoldenPlayer *player : {&sweep, &overspeed}) {
      if (!player->done()) {
        player->play_row();
      }
    }
  }
}

}  // namespace
