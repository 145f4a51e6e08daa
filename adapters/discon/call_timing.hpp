// Where a step call's time lies relative to the previous step's. Both times
// arrive in single precision (at 3600 s a float resolves only about 2.4e-4 s),
// so the comparison works in binary64 on the float values with thresholds
// half a period away from the expected elapsed times 0 and 0.01 s, never with
// exact equality.
#pragma once

namespace ostrel_discon {

constexpr double kControlPeriod = 0.01;           // s; the controller's gains hold for this period only
constexpr double kPeriodTolerance = 1e-6;         // s; accepted deviation of record 3
constexpr double kLatestStep = 1.5 * kControlPeriod;  // s; beyond this a step has been missed

enum class CallTiming {
  Repeat,        // within half a period of the previous call: the same step again
  NextStep,      // one period on
  TooLate,       // more than one and a half periods on
  WentBack,      // more than half a period back
  Unresolvable,  // a float time so large it no longer resolves half a period
};

CallTiming classify_call(float previousTime, float time);

// True when record 3 is the controller's period.
bool is_control_period(float communicationInterval);

}  // namespace ostrel_discon
