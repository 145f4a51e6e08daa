// The controller fields a checkpoint keeps, walked in the same order by the
// writer and the reader.
//
// Version 2 keeps the controller's state: every field of the input, output
// and state records except the address fields (the work records and
// breakpoint-pointer arrays) and the data the spline preparation derives
// from the constant tables (sweep work vectors and second derivatives); a
// restore prepares both again. Version 1 also kept the derived data, at
// their places in the list.
#pragma once

#include <cstddef>

#include "Ostrel.h"

namespace ostrel_discon {

enum class SplineData { Left, Kept };

template <typename Inputs, typename Outputs, typename States, typename Visit>
constexpr void visit_saved_fields(Inputs &u, Outputs &y, States &dw, SplineData splineData, Visit &&visit) {
  const bool derived = splineData == SplineData::Kept;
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
  if (derived) {
    visit(dw.TorqueLow_sweepWork);
    visit(dw.TorqueLow_secondDerivs);
  }
  visit(dw.TorqueHigh_fraction);
  visit(dw.TorqueHigh_outA);
  visit(dw.TorqueHigh_outB);
  visit(dw.TorqueHigh_nextSecondDerivs);
  if (derived) {
    visit(dw.TorqueHigh_sweepWork);
    visit(dw.TorqueHigh_secondDerivs);
  }
  visit(dw.TorqueRate_state);
  visit(dw.MinPitch_fraction);
  visit(dw.MinPitch_outA);
  visit(dw.MinPitch_outB);
  visit(dw.MinPitch_nextSecondDerivs);
  if (derived) {
    visit(dw.MinPitch_sweepWork);
    visit(dw.MinPitch_secondDerivs);
  }
  visit(dw.SpeedRef_index);
  visit(dw.RegionLimit_index);
  visit(dw.TorqueLow_index);
  visit(dw.TorqueHigh_index);
  visit(dw.RegionSetpoint_index);
  visit(dw.MinPitch_index);
}

constexpr std::size_t saved_state_bytes(SplineData splineData) {
  Ostrel_Inputs u{};
  Ostrel_Outputs y{};
  Ostrel_States dw{};
  std::size_t bytes = 0;
  visit_saved_fields(u, y, dw, splineData, [&bytes](const auto &field) { bytes += sizeof field; });
  return bytes;
}

// With the address fields and the derived data the kept fields make up the
// whole of the records, so a field added to them cannot be forgotten here.
constexpr std::size_t kAddressBytesPerSpline = sizeof(const double *[1]) + sizeof(TableWork) + sizeof(SplineWork);
constexpr std::size_t kDerivedSplineBytes =
    sizeof(Ostrel_States::TorqueLow_sweepWork) + sizeof(Ostrel_States::TorqueLow_secondDerivs) +
    sizeof(Ostrel_States::TorqueHigh_sweepWork) + sizeof(Ostrel_States::TorqueHigh_secondDerivs) +
    sizeof(Ostrel_States::MinPitch_sweepWork) + sizeof(Ostrel_States::MinPitch_secondDerivs);
static_assert(saved_state_bytes(SplineData::Kept) ==
                  sizeof(Ostrel_Inputs) + sizeof(Ostrel_Outputs) + sizeof(Ostrel_States) - 3 * kAddressBytesPerSpline,
              "a field of the controller's records is missing from the checkpoint");
static_assert(saved_state_bytes(SplineData::Left) == saved_state_bytes(SplineData::Kept) - kDerivedSplineBytes,
              "the derived spline data are more than the sweep work and second derivatives");

}  // namespace ostrel_discon
