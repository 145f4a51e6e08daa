// Many steps in one call give the single steps' bits: one instance over
// arrays (every signal too), and many instances once each; a refused batch
// steps nothing. The records accessor reads what a snapshot holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "instance_records.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::records_of;

namespace {

// Measurements that cross every region, the strong-wind threshold, the
// tables' ends and the non-finite values.
struct Measurements {
  // Element k of both vectors belongs to the same step.
  std::vector<double> rotor;
  std::vector<double> wind;
};

// `count` must be at least 1, since three elements are overwritten at the end. For 3000 they are
// the NaN at 1000, the infinity at 1500 and the negative zero at 750.
Measurements varied(std::size_t count) {
  Measurements m;
  for (std::size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) * 0.01;
    m.rotor.push_back(4.0 + 2.5 * std::sin(0.11 * t) + 0.3 * std::sin(3.7 * t));
    // The wind is slow: over 3000 steps its phase reaches only 0.05 * 30 = 1.5, so it climbs from
    // 11 to nearly 20 and never drops below 11. Longer series are needed for the low winds.
    m.wind.push_back(11.0 + 9.0 * std::sin(0.05 * t));
  }
  m.rotor[count / 3] = std::numeric_limits<double>::quiet_NaN();
  m.wind[count / 2] = std::numeric_limits<double>::infinity();
  m.rotor[count / 4] = -0.0;
  return m;
}

// Comparing bytes tells 0.0 from -0.0 and accepts equal NaNs, which == would not. It relies on the
// record having no padding: 11 * 8 + 4 * 4 bytes, as header_c99.c checks.
void expect_same_outputs(const ostrel_outputs &a, const ostrel_outputs &b, std::size_t k) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << k;
}

TEST(InstanceBatch, RunGivesTheSingleStepsBits) {
  const std::size_t count = 3000;
  const Measurements m = varied(count);
  ostrel_instance *batch = ostrel_create();
  ostrel_instance *single = ostrel_create();
  ASSERT_EQ(ostrel_initialize(batch), OSTREL_OK);
  ASSERT_EQ(ostrel_initialize(single), OSTREL_OK);
  std::vector<double> pitch(count), torque(count);
  std::vector<ostrel_outputs> outputs(count);
  // One call plays the 3000 steps, with the state carried from each to the next. The single
  // instance then repeats them one call at a time.
  ASSERT_EQ(ostrel_run(batch, count, m.rotor.data(), m.wind.data(), pitch.data(), torque.data(), outputs.data()),
            OSTREL_OK);
  for (std::size_t k = 0; k < count; ++k) {
    const ostrel_inputs in{m.rotor[k], m.wind[k]};
    ostrel_outputs out;
    ASSERT_EQ(ostrel_step(single, &in, &out), OSTREL_OK);
    EXPECT_BITS(pitch[k], out.pitch_command_deg) << "step " << k;
    EXPECT_BITS(torque[k], out.torque_command_nm) << "step " << k;
    expect_same_outputs(outputs[k], out, k);
  }
  // without signals, the commands only, and the same state afterwards
  ASSERT_EQ(ostrel_run(batch, count, m.rotor.data(), m.wind.data(), pitch.data(), torque.data(), nullptr), OSTREL_OK);
  // Neither instance was initialized again, so step 0 here is step 3000 of its history. A first
  // run that left a different state behind would show up in these commands.
  for (std::size_t k = 0; k < count; ++k) {
    const ostrel_inputs in{m.rotor[k], m.wind[k]};
    ostrel_outputs out;
    ASSERT_EQ(ostrel_step(single, &in, &out), OSTREL_OK);
    EXPECT_BITS(pitch[k], out.pitch_command_deg) << "second run, step " << k;
  }
  ostrel_destroy(batch);
  ostrel_destroy(single);
}

TEST(InstanceBatch, StepEachGivesEveryInstanceItsOwnSteps) {
  const std::size_t controllers = 17, steps = 500;
  // The instances in `bank` are stepped together in one call, and their twins in `alone` one by
  // one with the same measurements.
  std::vector<ostrel_instance *> bank, alone;
  for (std::size_t j = 0; j < controllers; ++j) {
    bank.push_back(ostrel_create());
    alone.push_back(ostrel_create());
    ASSERT_EQ(ostrel_initialize(bank.back()), OSTREL_OK);
    ASSERT_EQ(ostrel_initialize(alone.back()), OSTREL_OK);
  }
  // One series of 17 * 500 = 8500 pairs is dealt out in rows of 17, so controller j at step k
  // reads element 17 * k + j. The NaN at 2833 falls to controller 11 at step 166, and the infinity
  // at 4250 to controller 0 at step 250.
  const Measurements m = varied(controllers * steps);
  std::vector<double> pitch(controllers), torque(controllers);
  std::vector<ostrel_outputs> outputs(controllers);
  for (std::size_t k = 0; k < steps; ++k) {
    const double *rotor = m.rotor.data() + k * controllers;
    const double *wind = m.wind.data() + k * controllers;
    ASSERT_EQ(ostrel_step_each(bank.data(), controllers, rotor, wind, pitch.data(), torque.data(), outputs.data()),
              OSTREL_OK);
    for (std::size_t j = 0; j < controllers; ++j) {
      const ostrel_inputs in{rotor[j], wind[j]};
      ostrel_outputs out;
      ASSERT_EQ(ostrel_step(alone[j], &in, &out), OSTREL_OK);
      EXPECT_BITS(torque[j], out.torque_command_nm) << "controller " << j << " step " << k;
      expect_same_outputs(outputs[j], out, k);
    }
  }
  for (std::size_t j = 0; j < controllers; ++j) {
    ostrel_destroy(bank[j]);
    ostrel_destroy(alone[j]);
  }
}

TEST(InstanceBatch, ARefusedBatchStepsNothing) {
  ostrel_instance *a = ostrel_create();
  ostrel_instance *b = ostrel_create();
  ASSERT_EQ(ostrel_initialize(a), OSTREL_OK);
  // The snapshot stands for the whole state of `a`, so comparing it before and after shows whether
  // a refused call moved anything.
  std::vector<unsigned char> before(ostrel_snapshot_size()), after(ostrel_snapshot_size());
  ASSERT_EQ(ostrel_snapshot(a, before.data(), before.size()), OSTREL_OK);
  const double rotor[2] = {5.0, 5.0}, wind[2] = {10.0, 10.0};
  double pitch[2], torque[2];
  ostrel_destroy(b);
  // The good instance comes first on purpose: a batch that checked its instances while stepping
  // would already have moved `a` on reaching the NULL.
  ostrel_instance *pair[2] = {a, nullptr};
  EXPECT_EQ(ostrel_step_each(pair, 2, rotor, wind, pitch, torque, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_step_each(pair, 1, rotor, nullptr, pitch, torque, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_run(a, 2, rotor, wind, nullptr, torque, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_run(nullptr, 2, rotor, wind, pitch, torque, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  // Zero steps are no error even with NULL arrays. The call comes before the second snapshot, so
  // it too must leave the state alone.
  EXPECT_EQ(ostrel_run(a, 0, nullptr, nullptr, nullptr, nullptr, nullptr), OSTREL_OK);
  ASSERT_EQ(ostrel_snapshot(a, after.data(), after.size()), OSTREL_OK);
  EXPECT_EQ(before, after);
  ostrel_destroy(a);
}

TEST(InstanceBatch, RecordsAreThoseASnapshotHolds) {
  ostrel_instance *c = ostrel_create();
  ASSERT_EQ(ostrel_initialize(c), OSTREL_OK);
  const ostrel_inputs in{4.7, 12.5};
  ostrel_outputs out;
  ASSERT_EQ(ostrel_step(c, &in, &out), OSTREL_OK);
  Ostrel_Inputs u;
  Ostrel_Outputs y;
  Ostrel_States dw;
  ASSERT_EQ(ostrel_read_records(c, &u, &y, &dw), OSTREL_OK);
  // Decodes a snapshot of the same instance, which gives the reference for the records read
  // directly.
  const ostrel::state::Payload r = records_of(c);
  // The comparison takes in the whole record, any padding bytes included.
  EXPECT_EQ(std::memcmp(&u, &r.inputs, sizeof u), 0);
  EXPECT_EQ(std::memcmp(&y, &r.outputs, sizeof y), 0);
  EXPECT_EQ(std::memcmp(&dw, &r.states, sizeof dw), 0);
  // The spline work record comes without its table address, as in a snapshot, so the copy does not
  // point at a table through it.
  EXPECT_EQ(dw.MinPitch_splineWork.TableRec, nullptr);
  EXPECT_BITS(y.TorqueCmd, out.torque_command_nm);
  // NULL is accepted for the three records, here all at once, but not for the instance.
  EXPECT_EQ(ostrel_read_records(c, nullptr, nullptr, nullptr), OSTREL_OK);
  EXPECT_EQ(ostrel_read_records(nullptr, &u, &y, &dw), OSTREL_ERROR_NULL_ARGUMENT);
  ostrel_destroy(c);
}

}  // namespace
