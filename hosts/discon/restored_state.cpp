/*
 * Checks saved state against the parameter set it is to run with. The controller's part is tested
 * first for values that are not finite, then for commands and torque states outside the law's
 * limits; the supervisor's demands have a check of their own. Both take their bounds from the same
 * limits and return an empty string or the first problem found. Nothing is corrected or written
 * here.
 */
#include "restored_state.hpp"

#include <cmath>
#include <cstddef>

#include "law_limits.hpp"
#include "hosts/common/number_text.hpp"

using ostrel::host::double_text;

namespace ostrel::discon {

namespace {

// The first field that is not finite, named with its index in an array.
class FiniteCheck {
 public:
  // The index -1 marks a single value, which is then named without brackets.
  void operator()(const char *name, double v) { check(name, v, -1); }
  void operator()(const char *, uint32_t) {}  // index cells: checked against their tables
  // Arrays of doubles are tested element by element, while those of uint32_t pick the empty
  // check() overload. That lets one visitor accept both kinds of field.
  template <typename T, std::size_t N>
  void operator()(const char *name, const T (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      check(name, a[i], static_cast<long>(i));
    }
  }
  const std::string &error() const { return error_; }

 private:
  void check(const char *name, double v, long index) {
    // Only the first bad value is kept; later ones do not replace the message.
    if (error_.empty() && !std::isfinite(v)) {
      error_ = std::string(name) + (index < 0 ? "" : "[" + std::to_string(index) + "]") + " " + double_text(v) +
               ", where a running controller's states are finite";
    }
  }
  void check(const char *, uint32_t, long) {}
  std::string error_;
};

// Between the minimum-pitch table's entries the spline dips below its lowest
// entry (by 0.015 degrees in the law's table): this margin keeps every pitch
// command the law gives and refuses an edited one.
constexpr double kMinimumPitchDipMargin = 1.0;  // degrees

std::string outside(const char *name, double v, double low, double high, const char *unit) {
  // Written as the condition for being inside, so a NaN, for which both comparisons are false, is
  // refused. The supervisor's demands rely on this, as they get no separate test for finite
  // values.
  if (v >= low && v <= high) {
    return "";
  }
  return std::string(name) + " " + double_text(v) + " " + unit + ", outside the law's range (" + double_text(low) +
         " to " + double_text(high) + " " + unit + ")";
}

}  // namespace

std::string restored_state_error(const ostrel::Snapshot &s, SplineData splineData, const ostrel::ParameterSet &set) {
  // const views: the visit walks the fields without writing them
  const Ostrel_Inputs &u = s.inputs;
  const Ostrel_Outputs &y = s.outputs;
  const Ostrel_States &dw = s.states;
  FiniteCheck finite;
  // The generic lambda passes each field on with its own type, so the overloads of FiniteCheck
  // choose the right test.
  visit_saved_fields(u, y, dw, splineData, [&finite](const char *name, const auto &field) { finite(name, field); });
  if (!finite.error().empty()) {
    return finite.error();
  }
  const LawLimits limits = law_limits(set);
  // If the lowest table entry is 0 degrees, for example, commands down to -1 degree are accepted.
  const double lowestPitch = limits.lowestMinimumPitchDeg - kMinimumPitchDipMargin;
  const struct {
    const char *name;
    double value;
    double low;
    double high;
    const char *unit;
  } bounded[] = {
      {"the pitch command PitchCmd", y.PitchCmd, lowestPitch, limits.maxPitchDeg, "degrees"},
      {"the torque command TorqueCmd", y.TorqueCmd, limits.torqueMinNm, limits.torqueMaxNm, "N m"},
      {"the torque loop's output TorqueOut", dw.TorqueOut, limits.torqueMinNm, limits.torqueMaxNm, "N m"},
      {"the rate limiter's state TorqueRate_state", dw.TorqueRate_state, limits.torqueMinNm, limits.torqueMaxNm,
       "N m"},
  };
  // Checked in the order of the table, so with several values out of range the message names the
  // earliest entry.
  for (const auto &b : bounded) {
    const std::string error = outside(b.name, b.value, b.low, b.high, b.unit);
    if (!error.empty()) {
      return error;
    }
  }
  return "";
}

std::string restored_demands_error(const ostrel::SupervisorState &s, const ostrel::ParameterSet &set) {
  const LawLimits limits = law_limits(set);
  // The supervisor's pitch demand is bounded above by its feather angle, not by the law's greatest
  // pitch as the pitch command is.
  const double feather = ostrel::default_supervisor_limits(set).featherPitchDeg;
  // Zero torque is always allowed for the supervisor: a law minimum of 200 N m gives a lower bound
  // of 0, and one of -50 N m stays -50.
  const double leastTorque = limits.torqueMinNm < 0.0 ? limits.torqueMinNm : 0.0;
  std::string error = outside("the supervisor's pitch demand", s.pitchDemandDeg,
                              limits.lowestMinimumPitchDeg - kMinimumPitchDipMargin, feather, "degrees");
  if (error.empty()) {
    error = outside("the supervisor's torque demand", s.torqueDemandNm, leastTorque, limits.torqueMaxNm, "N m");
  }
  return error;
}

}  // namespace ostrel::discon
