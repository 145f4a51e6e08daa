// Helpers of the instance library's tests: an owning handle, and the records
// of an instance read back from its snapshot.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Ostrel.h"
#include "state/state_layout.hpp"
#include "ostrel/ostrel.h"

namespace ostrel::capi::testing {

struct InstanceDeleter {
  void operator()(ostrel_instance *instance) const { ostrel_destroy(instance); }
};
using Instance = std::unique_ptr<ostrel_instance, InstanceDeleter>;

inline Instance new_instance() {
  Instance instance(ostrel_create());
  EXPECT_NE(instance, nullptr);
  return instance;
}

inline std::vector<unsigned char> snapshot_of(const ostrel_instance *instance) {
  std::vector<unsigned char> bytes(ostrel_snapshot_size());
  EXPECT_EQ(ostrel_snapshot(instance, bytes.data(), bytes.size()), OSTREL_OK);
  return bytes;
}

// The instance's inputs, outputs and states (addresses zeroed, as a snapshot holds them).
inline ostrel::state::Payload records_of(const ostrel_instance *instance) {
  const std::vector<unsigned char> bytes = snapshot_of(instance);
  ostrel::state::Payload records;
  std::memcpy(&records, bytes.data() + ostrel::state::offsets_of(ostrel::state::kFormat).payload, sizeof records);
  return records;
}

inline ostrel_inputs measurements(double rotorSpeedRpm, double windSpeedMps) {
  ostrel_inputs in;
  in.rotor_speed_rpm = rotorSpeedRpm;
  in.wind_speed_mps = windSpeedMps;
  return in;
}

}  // namespace ostrel::capi::testing
