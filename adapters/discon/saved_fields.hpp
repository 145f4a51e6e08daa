// The controller fields a checkpoint keeps: every field of the input, output
// and state records except the spline work records and breakpoint-pointer
// arrays, which hold addresses and are prepared again on restore. One list,
// walked in the same order by the writer and the reader.
#pragma once

#include <cstddef>

#include "Ostrel.h"

namespace ostrel_discon {

template <typename Inputs, typename Outputs, typename States, typename Visit>
constexpr void visit_saved_fields(Inputs &u, Outputs &y, States &dw, Visit &&visit) {
  visit(u.RotorSpeed);
  visit(u.WindSpeed);
  visit(y.PitchCmd);
  visit(y.TorqueCmd);
  visit(dw.NotchA_states);
  visit(dw.NotchB_states);
  visit(dw.WindFilter_state);
  visit(dw.PitchErrorPrev);
  visit(dw.TorqueOut);
  visit(dw.TorqueCandidate);
  visit(dw.TorquePI_state);
  visit(dw.TorqueLow_fraction);
  visit(dw.TorqueLow_outA);
  visit(dw.TorqueLow_outB);
  visit(dw.TorqueLow_nextSecondDerivs);
  visit(dw.TorqueLow_sweepWork);
  visit(dw.TorqueLow_secondDerivs);
  visit(dw.TorqueHigh_fraction);
  visit(dw.TorqueHigh_outA);
  visit(dw.TorqueHigh_outB);
  visit(dw.TorqueHigh_nextSecondDerivs);
  visit(dw.TorqueHigh_sweepWork);
  visit(dw.TorqueHigh_secondDerivs);
  visit(dw.TorqueRate_state);
  visit(dw.MinPitch_fraction);
  visit(dw.MinPitch_outA);
  visit(dw.MinPitch_outB);
  visit(dw.MinPitch_nextSecondDerivs);
  visit(dw.MinPitch_sweepWork);
  visit(dw.MinPitch_secondDerivs);
  visit(dw.SpeedRef_index);
  visit(dw.RegionLimit_index);
  visit(dw.TorqueLow_index);
  visit(dw.TorqueHigh_index);
  visit(dw.RegionSetpoint_index);
  visit(dw.MinPitch_index);
}

// Bytes of the kept fields: with the address fields they make up the whole
// state record, so a field added to the records cannot be forgotten here.
constexpr std::size_t saved_state_bytes() {
  Ostrel_Inputs u{};
  Ostrel_Outputs y{};
  Ostrel_States dw{};
  std::size_t bytes = 0;
  visit_saved_fields(u, y, dw, [&bytes](const auto &field) { bytes += sizeof field; });
  return bytes;
}

constexpr std::size_t kAddressBytesPerSpline = sizeof(const double *[1]) + sizeof(TableWork) + sizeof(SplineWork);
static_assert(saved_state_bytes() ==
                  sizeof(Ostrel_Inputs) + sizeof(Ostrel_Outputs) + sizeof(Ostrel_States) - 3 * kAddressBytesPerSpline,
              "a field of the controller's records is missing from the checkpoint");

}  // namespace ostrel_discon
