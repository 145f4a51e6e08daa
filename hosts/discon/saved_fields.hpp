// The controller fields a checkpoint keeps, walked in the same order by the
// writer, the reader and the reader's checks, each with its name.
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

namespace ostrel::discon {

enum class SplineData { Left, Kept };

template <typename Inputs, typename Outputs, typename States, typename Visit>
constexpr void visit_saved_fields(Inputs &u, Outputs &y, States &dw, SplineData splineData, Visit &&visit) {
  const bool derived = splineData == SplineData::Kept;
  visit("RotorSpeed", u.RotorSpeed);
  visit("WindSpeed", u.WindSpeed);
  visit("PitchCmd", y.PitchCmd);
  visit("TorqueCmd", y.TorqueCmd);
  visit("NotchA_states", dw.NotchA_states);
  visit("NotchB_states", dw.NotchB_states);
  visit("WindFilter_state", dw.WindFilter_state);
  visit("PitchErrorPrev", dw.PitchErrorPrev);
  visit("TorqueOut", dw.TorqueOut);
  visit("TorqueCandidate", dw.TorqueCandidate);
  visit("TorquePI_state", dw.TorquePI_state);
  visit("TorqueLow_fraction", dw.TorqueLow_fraction);
  visit("TorqueLow_outA", dw.TorqueLow_outA);
  visit("TorqueLow_outB", dw.TorqueLow_outB);
  visit("TorqueLow_nextSecondDerivs", dw.TorqueLow_nextSecondDerivs);
  if (derived) {
    visit("TorqueLow_sweepWork", dw.TorqueLow_sweepWork);
    visit("TorqueLow_secondDerivs", dw.TorqueLow_secondDerivs);
  }
  visit("TorqueHigh_fraction", dw.TorqueHigh_fraction);
  visit("TorqueHigh_outA", dw.TorqueHigh_outA);
  visit("TorqueHigh_outB", dw.TorqueHigh_outB);
  visit("TorqueHigh_nextSecondDerivs", dw.TorqueHigh_nextSecondDerivs);
  if (derived) {
    visit("TorqueHigh_sweepWork", dw.TorqueHigh_sweepWork);
    visit("TorqueHigh_secondDerivs", dw.TorqueHigh_secondDerivs);
  }
  visit("TorqueRate_state", dw.TorqueRate_state);
  visit("MinPitch_fraction", dw.MinPitch_fraction);
  visit("MinPitch_outA", dw.MinPitch_outA);
  visit("MinPitch_outB", dw.MinPitch_outB);
  visit("MinPitch_nextSecondDerivs", dw.MinPitch_nextSecondDerivs);
  if (derived) {
    visit("MinPitch_sweepWork", dw.MinPitch_sweepWork);
    visit("MinPitch_secondDerivs", dw.MinPitch_secondDerivs);
  }
  visit("SpeedRef_index", dw.SpeedRef_index);
  visit("RegionLimit_index", dw.RegionLimit_index);
  visit("TorqueLow_index", dw.TorqueLow_index);
  visit("TorqueHigh_index", dw.TorqueHigh_index);
  visit("RegionSetpoint_index", dw.RegionSetpoint_index);
  visit("MinPitch_index", dw.MinPitch_index);
}

constexpr std::size_t saved_state_bytes(SplineData splineData) {
  Ostrel_Inputs u{};
  Ostrel_Outputs y{};
  Ostrel_States dw{};
  std::size_t bytes = 0;
  visit_saved_fields(u, y, dw, splineData, [&bytes](const char *, const auto &field) { bytes += sizeof field; });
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

}  // namespace ostrel::discon
