// Wind files.
//
// CSV: two columns, time (s) and hub wind speed (m/s), separated by commas,
// or by tabs when the first data line holds a tab and no comma (one
// separator per file); an optional header row whose first field holds no
// digit; lines starting with '#' and blank lines are skipped.
//
// Uniform hub-height wind (the format of aeroelastic codes): whitespace-
// separated columns time, horizontal speed, direction, vertical speed,
// horizontal shear, power-law vertical shear, linear vertical shear and gust
// speed; lines starting with '!' or '#' and blank lines are skipped. The hub
// wind is the horizontal speed plus the gust speed; the other columns
// describe the field around the hub and leave a one-point rotor model
// unchanged.
//
// In both, a UTF-8 byte-order mark and CR LF line ends are read, numbers are
// read the same in every locale, times increase strictly, speeds are finite
// and not negative, and the series is interpolated linearly in time with its
// ends held. Anything else throws WindFileError naming the file, line and
// column and showing the text at fault with its invisible characters.
#pragma once

#include <stdexcept>
#include <string>

#include "wind_series.hpp"

namespace ostrel::sim {

class WindFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class WindFileFormat { Csv, HubHeight };

// .csv means CSV; anything else the hub-height format.
WindFileFormat wind_file_format_from_name(const std::string &path);

WindSeries read_wind_file(const std::string &path, WindFileFormat format);

}  // namespace ostrel::sim
