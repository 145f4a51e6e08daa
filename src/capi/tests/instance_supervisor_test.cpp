// The supervisor of an instance: while nothing trips a supervised instance
// gives the bare law's bits, single or batch; a trip takes over the commands
// with the shutdown's ramps, lasts until a reset, and travels in a snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "instance_records.hpp"
#include "ostrel/supervisor.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::Instance;
using ostrel::capi::testing::new_instance;
using ostrel::capi::testing::snapshot_of;
using ostrel::capi::testing::measurements;

namespace {

// Runs supervised instances beside bare ones on the same measurements and works out the expected
// shutdown in the tests, from the limits and thresholds of the built-in set. Up to a trip both
// must give the same bits; from the trip on, pitch and torque are checked against ramps that start
// at the last commands. Steps are counted from 1, so the measurement at index 1200 trips at step
// 1201. The later tests start from an instance that has already tripped and look at what a
// restore, a damaged record or a reset does to it.
const ostrel::SupervisorLimits &limits() {
  static const ostrel::SupervisorLimits l = ostrel::default_supervisor_limits(ostrel::builtin_parameters());
  return l;
}

const ostrel::SupervisorThresholds &thresholds() {
  // Built from the same limits as the ramps below, and static so that all cases share one set of
  // thresholds.
  static const ostrel::Supervisor s(limits());
  return s.thresholds();
}

Instance supervised_instance() {
  Instance instance = new_instance();
  EXPECT_EQ(ostrel_supervise(instance.get()), OSTREL_OK);
  EXPECT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
  return instance;
}

// A trip's code and the step it came at, counted from 1; the step is 0 as long as nothing has
// tripped.
struct Trip {
  uint32_t code;
  uint32_t step;
};

Trip trip_of(const ostrel_instance *instance) {
  // No test expects 99 as a code or a step, so a call that left either field unwritten would be
  // noticed.
  Trip t{99U, 99U};
  EXPECT_EQ(ostrel_supervisor_trip(instance, &t.code, &t.step), OSTREL_OK);
  return t;
}

// Reads the answer from the status alone: a tripped instance still gives OSTREL_OK, and only a
// missing supervisor gives OSTREL_ERROR_NOT_SUPERVISED. Any other status fails the test.
bool supervised(const ostrel_instance *instance) {
  uint32_t trip = 0, tripStep = 0;
  const ostrel_status status = ostrel_supervisor_trip(instance, &trip, &tripStep);
  EXPECT_TRUE(status == OSTREL_OK || status == OSTREL_ERROR_NOT_SUPERVISED) << ostrel_status_text(status);
  return status == OSTREL_OK;
}

ostrel_outputs step(ostrel_instance *instance, double rpm, double wind) {
  const ostrel_inputs in = measurements(rpm, wind);
  ostrel_outputs out;
  // Not an ASSERT, since gtest allows those only in functions that return void.
  EXPECT_EQ(ostrel_step(instance, &in, &out), OSTREL_OK);
  return out;
}

// A turbine near its operating point, rotor and wind moving, nothing near a trip.
double rotor_at(std::size_t k) { return 4.6 + 0.4 * std::sin(0.013 * static_cast<double>(k)); }
// The wind stays between 7 and 15 m/s and the rotor between 4.2 and 5.0 rpm.
double wind_at(std::size_t k) { return 11.0 + 4.0 * std::sin(0.004 * static_cast<double>(k)); }

void expect_same(const ostrel_outputs &a, const ostrel_outputs &b, std::size_t k) {
  // Comparing raw bytes covers every field at once, tells -0.0 from 0.0 and lets a NaN equal a NaN
  // of the same bits.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << k;
}

TEST(InstanceSupervisor, UntrippedGivesTheBareLawsBits) {
  const std::size_t count = 4000;
  std::vector<double> rotor(count), wind(count), pitch(count), torque(count);
  for (std::size_t k = 0; k < count; ++k) {
    rotor[k] = rotor_at(k);
    wind[k] = wind_at(k);
  }
  Instance bare = new_instance();
  Instance single = supervised_instance();
  Instance batch = supervised_instance();
  ASSERT_EQ(ostrel_initialize(bare.get()), OSTREL_OK);
  std::vector<ostrel_outputs> outputs(count);
  // All 4000 steps go through one batch call, while the loop below takes the same inputs one at a
  // time; both are held against the same bare run.
  ASSERT_EQ(ostrel_run(batch.get(), count, rotor.data(), wind.data(), pitch.data(), torque.data(), outputs.data()),
            OSTREL_OK);
  for (std::size_t k = 0; k < count; ++k) {
    const ostrel_outputs law = step(bare.get(), rotor[k], wind[k]);
    expect_same(step(single.get(), rotor[k], wind[k]), law, k);
    expect_same(outputs[k], law, k);
  }
  EXPECT_EQ(trip_of(single.get()).code, OSTREL_TRIP_NONE);
  EXPECT_EQ(trip_of(batch.get()).step, 0U);
  // Supervised or not, a snapshot has the same length, so one buffer size serves both.
  EXPECT_EQ(snapshot_of(bare.get()).size(), snapshot_of(single.get()).size());
}

// How each trip shows from step `kTripStep` on, after a run at the operating point.
struct TripCase {
  const char *what;
  double rotorSpeedRpm;  // given from kTripStep on, one step (or, for not finite, for good)
  double windSpeedMps;
  bool forGood;
  // Also selects the rotor speed in rotor_for, where the overspeed case is treated differently
  // from the rest.
  uint32_t code;
  uint32_t stepsToTrip;  // steps from the first such measurement to the trip
  bool disconnects;      // the rotor speed is below the disconnect speed: torque 0 at once
};

constexpr uint32_t kTripStep = 1500;

// The second case uses the smallest negative double there is, so any rotation below zero trips,
// without a tolerance. The NaN wind lasts for good because that trip needs nonFiniteSteps such
// measurements, where the others need one.
std::vector<TripCase> trip_cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"rotor speed below zero", -0.2, 11.0, false, OSTREL_TRIP_REVERSE_ROTATION, 1, true},
      {"rotor speed just below zero", -std::numeric_limits<double>::denorm_min(), 11.0, false,
       OSTREL_TRIP_REVERSE_ROTATION, 1, true},
      {"above the instant overspeed", 0.0, 11.0, false, OSTREL_TRIP_OVERSPEED, 1, false},
      {"wind not finite", 4.6, nan, true, OSTREL_TRIP_MEASUREMENT_NOT_FINITE, thresholds().nonFiniteSteps, false},
  };
}

// The overspeed case gets its speed here, 1 percent above the instant threshold, so it follows the
// parameter set; the 0.0 in its table row is not used.
double rotor_for(const TripCase &c) {
  return c.code == OSTREL_TRIP_OVERSPEED ? thresholds().instantOverspeedRpm * 1.01 : c.rotorSpeedRpm;
}

// The shutdown from the last commands: pitch up and torque down at the set's rates.
double pitch_towards_feather(double pitch) {
  // One addition per step, as the results are compared by bits and a closed formula such as start
  // + n * rate could round differently. The cap makes the ramp end exactly on the feather pitch.
  const double next = pitch + limits().pitchRateDegPerStep;
  return next > limits().featherPitchDeg ? limits().featherPitchDeg : next;
}
double torque_towards_zero(double torque) {
  const double next = torque - limits().torqueRateNmPerStep;
  // The last step is cut at zero: with a torque of 1.5 rates left, the next values are 0.5 rates
  // and then 0.
  return next < 0.0 ? 0.0 : next;
}

TEST(InstanceSupervisor, ATripShutsTheDemandsDownAtTheRateLimits) {
  for (const TripCase &c : trip_cases()) {
    SCOPED_TRACE(c.what);
    Instance instance = supervised_instance();
    Instance bare = new_instance();
    ASSERT_EQ(ostrel_initialize(bare.get()), OSTREL_OK);
    ostrel_outputs last{};
    // Takes kTripStep - 1 = 1499 steps, so that the next loop's k equals the step number the
    // supervisor reports.
    for (uint32_t k = 0; k + 1 < kTripStep; ++k) {
      last = step(instance.get(), rotor_at(k), wind_at(k));
      step(bare.get(), rotor_at(k), wind_at(k));
    }
    // The torque ramp is to last more than 100 of the 400 steps below; from a smaller torque it
    // would end too soon to show its rate.
    ASSERT_GT(last.torque_command_nm, 100.0 * limits().torqueRateNmPerStep) << "a torque to ramp down";
    double pitch = last.pitch_command_deg;
    double torque = last.torque_command_nm;
    for (uint32_t k = kTripStep; k < kTripStep + 400; ++k) {
      // Outside the lasting case only one measurement is bad, and the normal ones after it show
      // that the trip holds on its own.
      const bool tripMeasurement = c.forGood || k == kTripStep;
      const double rpm = tripMeasurement ? rotor_for(c) : 4.6;
      const double wind = tripMeasurement ? c.windSpeedMps : 11.0;
      const ostrel_outputs out = step(instance.get(), rpm, wind);
      const Trip t = trip_of(instance.get());
      // Steps before the trip. If nonFiniteSteps were 3, steps 1500 and 1501 would still be
      // untripped and 1502 would trip. The commands given meanwhile are kept, because the ramps
      // start from the last of them.
      if (k < kTripStep + c.stepsToTrip - 1) {
        EXPECT_EQ(t.code, OSTREL_TRIP_NONE) << "step " << k;
        pitch = out.pitch_command_deg;
        torque = out.torque_command_nm;
        continue;
      }
      ASSERT_EQ(t.code, c.code) << "step " << k;
      ASSERT_EQ(t.step, kTripStep + c.stepsToTrip - 1);
      pitch = pitch_towards_feather(pitch);
      // After a disconnect the torque stays 0 for all later steps, even though the rotor is back
      // at 4.6 rpm.
      torque = c.disconnects ? 0.0 : torque_towards_zero(torque);
      EXPECT_BITS(out.pitch_command_deg, pitch) << "step " << k;
      EXPECT_BITS(out.torque_command_nm, torque) << "step " << k;
      // every other field is the law's, whose own commands stay in its records
      const ostrel_outputs law = step(bare.get(), c.forGood ? 4.6 : rpm, c.forGood ? 11.0 : wind);
      // The lasting case is left out: its bare instance skipped the steps before the trip and gets
      // normal measurements, so its outputs are not comparable.
      if (!c.forGood) {
        // The law's output with just the two demands exchanged, so that comparing whole records
        // shows no other field was touched.
        ostrel_outputs withDemands = law;
        withDemands.pitch_command_deg = out.pitch_command_deg;
        withDemands.torque_command_nm = out.torque_command_nm;
        expect_same(out, withDemands, k);
        Ostrel_Outputs records;
        ASSERT_EQ(ostrel_read_records(instance.get(), nullptr, &records, nullptr), OSTREL_OK);
        EXPECT_BITS(records.PitchCmd, law.pitch_command_deg) << "step " << k;
        EXPECT_BITS(records.TorqueCmd, law.torque_command_nm) << "step " << k;
      }
    }
    // Makes sure that the pitch really moved, by more than 100 steps' worth, and was not held at
    // its starting value.
    EXPECT_GT(pitch, last.pitch_command_deg + 100.0 * limits().pitchRateDegPerStep);
  }
}

TEST(InstanceSupervisor, BatchesTripAsSingleSteps) {
  const std::size_t count = 2000;
  std::vector<double> rotor(count), wind(count), pitch(count), torque(count);
  for (std::size_t k = 0; k < count; ++k) {
    // A single reverse rotation at index 1200, the 1201st step.
    rotor[k] = k == 1200 ? -1.0 : rotor_at(k);
    wind[k] = wind_at(k);
  }
  Instance single = supervised_instance();
  Instance run = supervised_instance();
  // One supervised and one bare instance share each ostrel_step_each call, so a trip of the first
  // must not reach the second.
  Instance each[2] = {supervised_instance(), new_instance()};
  ASSERT_EQ(ostrel_initialize(each[1].get()), OSTREL_OK);
  ostrel_instance *pair[2] = {each[0].get(), each[1].get()};
  Instance bare = new_instance();
  ASSERT_EQ(ostrel_initialize(bare.get()), OSTREL_OK);
  // No array for the full outputs is given; the batch still fills the pitch and torque commands.
  ASSERT_EQ(ostrel_run(run.get(), count, rotor.data(), wind.data(), pitch.data(), torque.data(), nullptr), OSTREL_OK);
  for (std::size_t k = 0; k < count; ++k) {
    const ostrel_outputs one = step(single.get(), rotor[k], wind[k]);
    const ostrel_outputs law = step(bare.get(), rotor[k], wind[k]);
    EXPECT_BITS(pitch[k], one.pitch_command_deg) << "step " << k;
    EXPECT_BITS(torque[k], one.torque_command_nm) << "step " << k;
    const double r[2] = {rotor[k], rotor[k]};
    const double w[2] = {wind[k], wind[k]};
    double p[2], q[2];
    ostrel_outputs o[2];
    ASSERT_EQ(ostrel_step_each(pair, 2, r, w, p, q, o), OSTREL_OK);
    expect_same(o[0], one, k);
    expect_same(o[1], law, k);  // the unsupervised one beside it: the bare law
  }
  EXPECT_EQ(trip_of(run.get()).code, OSTREL_TRIP_REVERSE_ROTATION);
  EXPECT_EQ(trip_of(run.get()).step, 1201U);
  EXPECT_EQ(trip_of(each[0].get()).step, 1201U);
  EXPECT_FALSE(supervised(each[1].get()));
  // The last command before the trip. 800 ramp steps from here must land on the batch's final
  // pitch, which they would not if the ramp had started elsewhere or begun again.
  double feathering = pitch[1199];
  for (std::size_t k = 1200; k < count; ++k) {
    feathering = pitch_towards_feather(feathering);
  }
  EXPECT_BITS(pitch[count - 1], feathering);
  // The rotor at -1.0 rpm is below the disconnect speed, so the torque dropped to 0 at the trip
  // and stays there.
  EXPECT_BITS(torque[count - 1], 0.0);
}

// A tripped instance after 1000 steps at the operating point and a reverse-rotation step.
Instance tripped_instance() {
  Instance instance = supervised_instance();
  for (std::size_t k = 0; k < 1000; ++k) {
    step(instance.get(), rotor_at(k), wind_at(k));
  }
  // Step 1001, the number the tests below expect.
  step(instance.get(), -0.5, 11.0);
  // Twenty normal measurements after the trip, so that a snapshot is taken in the shutdown and has
  // to carry its latest demands as well as the trip code.
  for (std::size_t k = 0; k < 20; ++k) {
    step(instance.get(), 4.6, 11.0);
  }
  EXPECT_EQ(trip_of(instance.get()).code, OSTREL_TRIP_REVERSE_ROTATION);
  return instance;
}

TEST(InstanceSupervisor, ASnapshotOfATrippedInstanceRestoresTripped) {
  Instance original = tripped_instance();
  const std::vector<unsigned char> bytes = snapshot_of(original.get());
  Instance restored = new_instance();  // unsupervised: the snapshot makes it supervised
  ASSERT_EQ(ostrel_restore(restored.get(), bytes.data(), bytes.size()), OSTREL_OK);
  ASSERT_TRUE(supervised(restored.get()));
  EXPECT_EQ(trip_of(restored.get()).code, OSTREL_TRIP_REVERSE_ROTATION);
  EXPECT_EQ(trip_of(restored.get()).step, 1001U);
  EXPECT_EQ(snapshot_of(restored.get()), bytes);
  for (std::size_t k = 0; k < 500; ++k) {
    // Both must go on with the same shutdown, although these measurements alone would trip
    // nothing.
    expect_same(step(restored.get(), 4.8, 12.0), step(original.get(), 4.8, 12.0), k);
  }
}

TEST(InstanceSupervisor, SnapshotsWithoutASupervisorRestoreUnsupervised) {
  Instance bare = new_instance();
  ASSERT_EQ(ostrel_initialize(bare.get()), OSTREL_OK);
  for (std::size_t k = 0; k < 800; ++k) {
    step(bare.get(), rotor_at(k), wind_at(k));
  }
  // Taken after 800 steps without a supervisor, this is the state both passes below restore.
  const std::vector<unsigned char> unsupervised = snapshot_of(bare.get());
  // The supervisor's record is the last 96 bytes, and without them the snapshot ends with the
  // law's part.
  const std::vector<unsigned char> older(unsupervised.begin(), unsupervised.end() - 96);  // API version 2's bytes
  for (const std::vector<unsigned char> *bytes : {&unsupervised, &older}) {
    // A tripped target, so the restore has to remove a supervisor that is already at work and not
    // merely leave one out.
    Instance instance = tripped_instance();
    ASSERT_EQ(ostrel_restore(instance.get(), bytes->data(), bytes->size()), OSTREL_OK);
    EXPECT_FALSE(supervised(instance.get()));
    // unsupervised now: a reverse rotation passes through to the law
    expect_same(step(instance.get(), -1.0, 11.0), step(bare.get(), -1.0, 11.0), 0);
    // The comparison moved the bare instance one step on. It goes back to the snapshot here, or
    // the second pass would compare two different states.
    ASSERT_EQ(ostrel_restore(bare.get(), unsupervised.data(), unsupervised.size()), OSTREL_OK);
  }
}

TEST(InstanceSupervisor, ADamagedSupervisorRecordIsRefused) {
  // The temporary handle lives until the end of the whole statement, so the instance still exists
  // while its bytes are read.
  const std::vector<unsigned char> good = snapshot_of(tripped_instance().get());
  // The byte positions in the table count from this start of the supervisor's record, apart from
  // the checksum at the very end and the one in the law's part.
  const std::size_t record = good.size() - 96;
  struct Damage {
    const char *what;
    std::size_t at;  // byte to flip; SIZE_MAX: cut the record short instead
    ostrel_status expected;
  };
  const Damage damages[] = {
      {"magic", record, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"trip code", record + 16, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"last torque demand", record + 64, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"checksum", good.size() - 1, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"the law's bytes", 100, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"cut inside the record", SIZE_MAX, OSTREL_ERROR_BUFFER_TOO_SMALL},
  };
  Instance instance = supervised_instance();
  // One step gives the instance a state of its own, which every refused restore has to leave
  // alone.
  step(instance.get(), 4.6, 11.0);
  const std::vector<unsigned char> before = snapshot_of(instance.get());
  for (const Damage &d : damages) {
    std::vector<unsigned char> bytes = good;
    std::size_t size = bytes.size();
    if (d.at == SIZE_MAX) {
      // Leaves 56 of the record's 96 bytes. That is neither a full snapshot nor one that ends
      // before the record, so it must not pass for the older form.
      size -= 40;
    } else {
      // One bit is flipped and nothing is resealed, so even a value that looks plausible has to be
      // refused.
      bytes[d.at] ^= 1U;
    }
    EXPECT_EQ(ostrel_restore(instance.get(), bytes.data(), size), d.expected) << d.what;
    EXPECT_EQ(snapshot_of(instance.get()), before) << d.what;
  }
}

TEST(InstanceSupervisor, AResetEndsTheRunAndClearsTheTrip) {
  Instance instance = tripped_instance();
  ASSERT_EQ(ostrel_reset(instance.get()), OSTREL_OK);
  EXPECT_EQ(trip_of(instance.get()).code, OSTREL_TRIP_NONE);
  Instance fresh = supervised_instance();
  ASSERT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
  // The whole snapshot equals that of an instance that never ran, so nothing of the 1021 steps or
  // the trip is left behind.
  EXPECT_EQ(snapshot_of(instance.get()), snapshot_of(fresh.get()));
  // still supervised: the next reverse rotation trips again, on the run's first step
  step(instance.get(), -0.1, 11.0);
  EXPECT_EQ(trip_of(instance.get()).code, OSTREL_TRIP_REVERSE_ROTATION);
  // The step count begins anew with the run, so this is 1 and not 1022.
  EXPECT_EQ(trip_of(instance.get()).step, 1U);
}

TEST(InstanceSupervisor, NamesAndRefusals) {
  const struct {
    uint32_t code;
    const char *name;
  } names[] = {{OSTREL_TRIP_NONE, "none"},
               {OSTREL_TRIP_OVERSPEED, "overspeed"},
               {OSTREL_TRIP_REVERSE_ROTATION, "reverse rotation"},
               {OSTREL_TRIP_STALL_UNDER_LOAD, "stall under load"},
               {OSTREL_TRIP_MEASUREMENT_NOT_FINITE, "measurement not finite"},
               {OSTREL_TRIP_PITCH_ACTUATOR_STUCK, "pitch actuator stuck"},
               {6U, "unknown"},
               {0xFFFFFFFFU, "unknown"}};
  // Codes that stand for no trip, such as 6, still give a text, so callers can print the name
  // without checking for null.
  for (const auto &n : names) {
    EXPECT_STREQ(ostrel_trip_name(n.code), n.name);
  }
  uint32_t trip = 0, tripStep = 0;
  EXPECT_EQ(ostrel_supervise(nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_supervisor_trip(nullptr, &trip, &tripStep), OSTREL_ERROR_NULL_ARGUMENT);
  Instance instance = new_instance();
  // Valid pointers and a live instance: the refusal comes only from the missing supervisor.
  EXPECT_EQ(ostrel_supervisor_trip(instance.get(), &trip, &tripStep), OSTREL_ERROR_NOT_SUPERVISED);
  EXPECT_STREQ(ostrel_status_text(OSTREL_ERROR_NOT_SUPERVISED), "the instance is not supervised");
  EXPECT_EQ(ostrel_supervise(instance.get()), OSTREL_OK);
  EXPECT_EQ(ostrel_supervise(instance.get()), OSTREL_OK);  // twice: no change
  EXPECT_TRUE(supervised(instance.get()));
  EXPECT_EQ(ostrel_supervisor_trip(instance.get(), nullptr, &tripStep), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_supervisor_trip(instance.get(), &trip, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  alignas(16) static unsigned char memory[1 << 16];
  ASSERT_LE(ostrel_instance_size(), sizeof memory);
  ostrel_instance *placed = ostrel_place(memory, sizeof memory);
  // The buffer belongs to the test and outlives the destroy, so the old pointer can still be
  // passed in, and the calls below must see that no instance is there any more.
  ostrel_destroy(placed);
  EXPECT_EQ(ostrel_supervise(placed), OSTREL_ERROR_NOT_AN_INSTANCE);
  EXPECT_EQ(ostrel_supervisor_trip(placed, &trip, &tripStep), OSTREL_ERROR_NOT_AN_INSTANCE);
}

}  // namespace
