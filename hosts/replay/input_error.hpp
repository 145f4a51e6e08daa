// An error in the measurements file: the message names the file, the line
// and, where one cell is at fault, the column.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "hosts/common/visible_text.hpp"

namespace ostrel::replay {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "FILE:LINE: what"
inline InputError line_error(const std::string &source, std::size_t line, const std::string &what) {
  return InputError(source + ":" + std::to_string(line) + ": " + what);
}

// "FILE:LINE: column N (NAME): what"; columns count from 1. A name holding
// characters a reader cannot see is shown quoted, with them spelled out.
inline InputError cell_error(const std::string &source, std::size_t line, std::size_t column,
                             const std::string &name, const std::string &what) {
  std::string label = "column " + std::to_string(column);
  if (!name.empty()) {
    const std::string shown = ostrel::host::visible(name);
    label += " (" + (shown == "\"" + name + "\"" ? name : shown) + ")";
  }
  return line_error(source, line, label + ": " + what);
}

}  // namespace ostrel::replay
