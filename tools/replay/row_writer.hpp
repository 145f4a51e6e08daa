// Writes the replay's output rows, each flushed as soon as it is complete,
// so that an error later in the input leaves every earlier row written.
// Lines end in LF on every platform.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "column_layout.hpp"

namespace ostrel_replay {

class RowWriter {
 public:
  // `name` names the output in messages.
  RowWriter(std::ostream &out, std::string name, bool withBits);

  void header(const std::vector<std::string> &passedThroughNames);
  void row(const std::vector<std::string> &passedThroughCells, const Measurement &inputs, double pitchCmd,
           double torqueCmd);

 private:
  // Throws std::runtime_error naming the output when the write fails.
  void write_line(const std::string &line);

  std::ostream &out_;
  std::string name_;
  bool withBits_;
};

// A cell as CSV text: quoted when it holds a comma or a quote or starts or
// ends with a blank, so that it reads back as it was.
std::string csv_cell(const std::string &text);

}  // namespace ostrel_replay
