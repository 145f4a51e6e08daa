// ostrel-replay: measurements in, commands out. Loads the controller library
// by path, initializes it once, and runs one control period per row of a CSV
// of measurements, writing the commands of each row before reading the next.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "column_layout.hpp"
#include "controller_library.hpp"
#include "csv_reader.hpp"
#include "input_error.hpp"
#include "library_location.hpp"
#include "row_writer.hpp"

namespace {

using namespace ostrel_replay;

const char *const kDescription =
    "ostrel-replay: runs the controller library on recorded measurements.\n"
    "\n"
    "INPUT is a CSV file ('-' reads standard input) whose header row names a\n"
    "RotorSpeed column (rpm) and a WindSpeed column (m/s), in any order; other\n"
    "columns, such as a time, pass through unchanged. Every row is one control\n"
    "period of 0.01 s: the tool calls Ostrel_initialize once, then per row\n"
    "writes Ostrel_U, calls Ostrel_step and writes one output row: the\n"
    "passed-through columns, RotorSpeed, WindSpeed, PitchCmd (degrees) and\n"
    "TorqueCmd (N m) at 17 significant digits (nan, inf, -inf are numbers).\n"
    "--hex adds the binary64 bit patterns of the four values as NAME_bits.\n"
    "A bad row stops the run with a message naming file, line and column and a\n"
    "non-zero exit status; every row before it is already written.";

// Holds the command line's values. The library path has no initializer here because main() fills
// it in before parsing.
struct Options {
  std::string input;
  std::string output = "-";
  std::string library;
  bool hex = false;
};

// Windows text streams would turn LF into CR LF and stop at a Ctrl-Z byte.
void use_binary_standard_streams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// Reads errno first, before building the message can change it. Callers set errno to 0 before
// opening, so a value left by an earlier call is not reported as the cause; if it is still 0, the
// message simply has no reason.
std::string open_failure(const std::string &what, const std::string &path) {
  const int why = errno;
  return "cannot open " + what + " " + path + (why != 0 ? std::string(": ") + std::strerror(why) : std::string());
}

std::unique_ptr<std::istream> open_input(const std::string &path) {
  errno = 0;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) {
    throw std::runtime_error(open_failure("input", path));
  }
  return file;
}

// Opening the output truncates it: refuse an output that is the input file
// itself, which would destroy the measurements before they are read.
void refuse_output_over_input(const std::string &input, const std::string &output) {
  // The error is dropped on purpose: when the output does not exist yet, equivalent() returns
  // false and the run goes on. Comparing the files rather than the text also catches two spellings
  // of one path.
  std::error_code ignored;
  if (input != "-" && output != "-" && std::filesystem::equivalent(input, output, ignored)) {
    throw std::runtime_error("the output " + output + " is the input file " + input +
                             "; writing it would destroy the measurements");
  }
}

std::unique_ptr<std::ostream> open_output(const std::string &path) {
  errno = 0;
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    throw std::runtime_error(open_failure("output", path));
  }
  return file;
}

std::string rows_written(std::size_t count) {
  return count == 1 ? "the 1 row before it is written" : "the " + std::to_string(count) + " rows before it are written";
}

// Checks run from the least to the most destructive step: the library loads, the input opens and
// its header is accepted before the output is truncated. A wrong library or header thus leaves an
// existing output file as it was.
void replay(const Options &options) {
  ControllerLibrary controller(options.library);

  const bool fromStdin = options.input == "-";
  // Stays null for standard input. The reader keeps a reference to the stream, so this pointer
  // must outlive it; outputFile and the writer are paired the same way.
  std::unique_ptr<std::istream> inputFile = fromStdin ? nullptr : open_input(options.input);
  CsvReader reader(fromStdin ? std::cin : *inputFile, fromStdin ? "standard input" : options.input);
  CsvRow row;
  if (!reader.next(row)) {
    throw InputError(reader.source() + ": no header row (the input is empty)");
  }
  const ColumnLayout layout(row, reader.source());

  const bool toStdout = options.output == "-";
  // Must precede open_output, which empties the file as it opens it.
  refuse_output_over_input(options.input, options.output);
  std::unique_ptr<std::ostream> outputFile = toStdout ? nullptr : open_output(options.output);
  RowWriter writer(toStdout ? std::cout : *outputFile, toStdout ? "standard output" : options.output, options.hex);
  writer.header(layout.passed_through_names());

  // Called once and not per row, so the rows are consecutive periods of one run and their order
  // matters.
  controller.initialize();
  std::size_t written = 0;
  try {
    // Each row is parsed, stepped and written before the next is read, so a program feeding
    // standard input can wait for an answer before sending more.
    while (reader.next(row)) {
      const Measurement inputs = layout.measurement(row);
      const Ostrel_Outputs commands = controller.step(inputs);
      writer.row(layout.passed_through_cells(row), inputs, commands.PitchCmd, commands.TorqueCmd);
      ++written;
    }
  } catch (const InputError &error) {
    // Only input errors gain the row count. If the third data row is bad, written is 2 and the
    // message ends in "the 2 rows before it are written".
    throw InputError(std::string(error.what()) + "; " + rows_written(written));
  }
  controller.terminate();
}

}  // namespace

int main(int argc, char **argv) {
  use_binary_standard_streams();
  Options options;
  // Set before the option is registered, so --help shows this path and a run without --lib keeps
  // it.
  options.library = default_library_path();

  CLI::App app(kDescription, "ostrel-replay");
  app.allow_windows_style_options(false);  // on Windows too, /path/to/file.csv is a file, not an option
  app.add_option("INPUT", options.input, "CSV of measurements, or - for standard input")->required();
  app.add_option("-o,--output", options.output, "output CSV, or - for standard output")->capture_default_str();
  app.add_option("--lib", options.library, "controller library to load")->capture_default_str();
  app.add_flag("--hex", options.hex, "add the bit pattern of every value, 16 hex digits");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    // Asking for help also arrives here as a ParseError; exit() prints the fitting text and
    // returns 0 for help, non-zero for a real error.
    return app.exit(error);
  }

  try {
    replay(options);
  } catch (const std::exception &error) {
    // Pushes out pending rows first, so that on a shared terminal the message follows them.
    std::cout.flush();
    std::cerr << "ostrel-replay: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
