// pi for the hosts' unit conversions (rad/s and rpm, radians and degrees,
// the plant's aerodynamics): the law itself works in rpm and degrees and
// needs none. One value, so that every conversion rounds from the same bits.
#pragma once

namespace ostrel {

constexpr double kPi = 3.141592653589793;  // the binary64 nearest to pi

}  // namespace ostrel
