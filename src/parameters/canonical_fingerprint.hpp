// The fingerprint of a parameter set, as a constant expression: FNV-1a 64
// over the set's canonical bytes, the same on every platform.
//
// Canonical bytes, in this order (integers and binary64 bits little-endian):
//   "ostrel-parameter-set 1" and a NUL
//   every scalar of LawScalars in declaration order: a binary64 as its 8
//     bytes of bits, StrongWindRule as one byte (0 or 1)
//   each table in this order, its point count (u32) then the bits of its
//   used entries, values before breakpoints:
//     MinPitch (table, bp), SpeedRef (table, bp), Region (table, bp; 3),
//     TorqueLow (table, bp), TorqueHigh (table, bp), SpeedSetpoint (3),
//     then Spline_dimConst and the two Spline_elementCounts (u32 each),
//     then the pitch-gain schedule (bp, proportional, integral gains).
// Unused entries take no part, so a set with fewer points than the record
// holds has one fingerprint whatever its unused entries hold. A point count
// beyond a table's room is hashed as given, its entries up to the room.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "hash/fnv1a.hpp"
#include "ostrel/parameter_set.hpp"

namespace ostrel {
namespace parameters {

namespace canonical {

constexpr char kFormatTag[] = "ostrel-parameter-set 1";  // and its NUL

constexpr void add_real(hash::Fnv1a64 &h, double v) { h.add_u64(__builtin_bit_cast(uint64_t, v)); }

constexpr uint32_t within(uint32_t points, uint32_t room) { return points < room ? points : room; }

template <uint32_t Room>
constexpr void add_entries(hash::Fnv1a64 &h, const double (&values)[Room], uint32_t points) {
  const uint32_t used = within(points, Room);
  for (uint32_t k = 0; k < used; ++k) {
    add_real(h, values[k]);
  }
}

template <uint32_t Room>
constexpr void add_table(hash::Fnv1a64 &h, uint32_t points, const double (&table)[Room], const double (&bp)[Room]) {
  h.add_u32(points);
  add_entries(h, table, points);
  add_entries(h, bp, points);
}

constexpr void add_scalars(hash::Fnv1a64 &h, const LawScalars &s) {
  for (const double v : {s.Period, s.NotchGain, s.NotchMiddle, s.SectionA1, s.SectionA2, s.SectionB1, s.SectionB2,
                         s.WindPole, s.WindGain, s.PitchIntegralGain, s.MaxPitchIncrement, s.MinPitchIncrement,
                         s.MaxPitch}) {
    add_real(h, v);
  }
  h.add_byte(s.StrongWindRule ? 1U : 0U);
  for (const double v : {s.StrongWind, s.TorqueMax, s.TorqueMin, s.TorqueProportional, s.TorqueIntegral,
                         s.TorqueOutputWeight, s.TorqueErrorWeight, s.MaxTorqueRate, s.MinTorqueRate,
                         s.InitialWindFilterState, s.InitialTorque, s.InitialTorquePIState, s.InitialTorqueRate}) {
    add_real(h, v);
  }
}

constexpr void add_tables(hash::Fnv1a64 &h, const ParameterSet &set) {
  const Ostrel_Parameters &t = set.tables;
  add_table(h, t.MinPitch_lastIndex + 1U, t.MinPitch_table, t.MinPitch_bp);
  add_table(h, set.SpeedRef_points, t.SpeedRef_table, t.SpeedRef_bp);
  add_table(h, kRegionPoints, t.Region_table, t.Region_bp);
  add_table(h, t.TorqueLow_lastIndex + 1U, t.TorqueLow_table, t.TorqueLow_bp);
  add_table(h, t.TorqueHigh_lastIndex + 1U, t.TorqueHigh_table, t.TorqueHigh_bp);
  h.add_u32(kRegionPoints);
  add_entries(h, t.SpeedSetpoint_table, kRegionPoints);
  h.add_u32(t.Spline_dimConst);
  h.add_u32(t.Spline_elementCounts[0]);
  h.add_u32(t.Spline_elementCounts[1]);
  const PitchSchedule &p = set.pitchSchedule;
  h.add_u32(p.PitchSchedule_points);
  add_entries(h, p.PitchSchedule_bp, p.PitchSchedule_points);
  add_entries(h, p.PitchProportionalGain_table, p.PitchSchedule_points);
  add_entries(h, p.PitchIntegralGain_table, p.PitchSchedule_points);
}

}  // namespace canonical

constexpr uint64_t canonical_fingerprint(const ParameterSet &set) {
  hash::Fnv1a64 h;
  for (const char c : canonical::kFormatTag) {  // the NUL included
    h.add_byte(static_cast<uint8_t>(c));
  }
  canonical::add_scalars(h, set.scalars);
  canonical::add_tables(h, set);
  return h.value();
}

}  // namespace parameters
}  // namespace ostrel
