// The adapter's parameter file: one setting a line, "value  Name  ! comment".
//
//   97.0         GearboxRatio      ! generator speed / rotor speed
//   generator    RotorSpeedSource  ! rotor (record 21) or generator (record 20)
//   host         StartMode         ! host (operating point) or rest
//   "debug.csv"  DebugFile         ! relative to this file's folder
//   on           Supervisor        ! on (trips and a shutdown beside the law) or off
//   "law.toml"   ParameterSet      ! the law's set, relative to this file's folder
//
// Blank lines and lines starting with ! or # are comments; anything after the
// name is a comment too. A value with spaces goes in quotes ("" or '').
// Spaces or tabs separate; LF, CRLF or a CR alone end lines; a UTF-8
// byte-order mark at the start is skipped. Settings left out keep their
// defaults; a file that names none of them (empty, only comments, or another
// controller's) is refused.
#pragma once

#include <string>

#include "settings.hpp"

namespace ostrel::discon {

// Reads the file into `settings` (which it fills only on success). Returns an
// empty string on success, else what was wrong, naming the file, the line and
// the setting.
std::string read_parameter_file(const std::string &path, Settings &settings);

}  // namespace ostrel::discon
