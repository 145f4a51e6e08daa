/*
 * Turns the replay's cells and numbers into CSV lines and sends them to the output file. A header
 * or row is first gathered as a list of finished cells, the passed-through ones leading, then
 * joined and handed to one common write step. The same bits flag steers both, so their column
 * order has to change together.
 */
#include "row_writer.hpp"

#include "hosts/common/number_text.hpp"

namespace ostrel::replay {
namespace {

// Blanks matter only at the two ends. The empty check must come first, since front() and back()
// are undefined on an empty string.
bool needs_quotes(const std::string &text) {
  if (text.find_first_of(",\"") != std::string::npos) {
    return true;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
}

std::string joined(const std::vector<std::string> &cells) {
  std::string line;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    line += (k == 0 ? "" : ",") + cells[k];
  }
  return line;
}

}  // namespace

std::string csv_cell(const std::string &text) {
  if (!needs_quotes(text)) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    // A quote inside the text is doubled: a"b becomes "a""b".
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

RowWriter::RowWriter(ostrel::host::OutputFile &out, bool withBits) : out_(out), withBits_(withBits) {}

void RowWriter::header(const std::vector<std::string> &passedThroughNames) {
  std::vector<std::string> cells;
  for (const std::string &name : passedThroughNames) {
    cells.push_back(csv_cell(name));
  }
  for (const std::string &name : output_column_names(withBits_)) {
    cells.push_back(name);
  }
  write_line(joined(cells));
}

void RowWriter::row(const std::vector<std::string> &passedThroughCells, const Measurement &inputs, double pitchCmd,
                    double torqueCmd) {
  std::vector<std::string> cells;
  for (const std::string &cell : passedThroughCells) {
    cells.push_back(csv_cell(cell));
  }
  const double values[] = {inputs.rotorSpeed, inputs.windSpeed, pitchCmd, torqueCmd};
  for (double value : values) {
    cells.push_back(ostrel::host::seventeen_digits_text(value));
  }
  // The bit patterns follow after all four decimal values, in the same order, not paired with
  // them.
  if (withBits_) {
    for (double value : values) {
      cells.push_back(ostrel::host::bits_text(value));
    }
  }
  write_line(joined(cells));
}

void RowWriter::write_line(std::string line) {
  line += '\n';
  out_.write(line);
  out_.flush();
}

}  // namespace ostrel::replay
