// Writes the replay's output rows, each handed to the system as soon as it
// is complete, so that a host reading through a pipe has every answer before
// the next row is read. Lines end in LF on every platform.
#pragma once

#include <string>
#include <vector>

#include "column_layout.hpp"
#include "hosts/common/output_file.hpp"

namespace ostrel::replay {

class RowWriter {
 public:
  RowWriter(ostrel::host::OutputFile &out, bool withBits);

  void header(const std::vector<std::string> &passedThroughNames);
  void row(const std::vector<std::string> &passedThroughCells, const Measurement &inputs, double pitchCmd,
           double torqueCmd);

 private:
  // Throws ostrel::host::OutputError naming the output and the reason.
  void write_line(std::string line);

  ostrel::host::OutputFile &out_;
  bool withBits_;
};

// A cell as CSV text: quoted when it holds a comma or a quote or starts or
// ends with a blank, so that it reads back as it was.
std::string csv_cell(const std::string &text);

}  // namespace ostrel::replay
