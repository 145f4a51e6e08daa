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
#include <optional>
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
#include "ostrel/parameter_set.hpp"
#include "row_writer.hpp"
#include "hosts/common/file_identity.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/partial_files.hpp"

namespace {

using namespace ostrel::replay;

// Shown by --help above the list of options. It states the behaviour users rely on, so it has to
// change together with the code it describes.
const char *const kDescription =
    "ostrel-replay: runs the controller library on recorded measurements.\n"
    "\n"
    "INPUT is a CSV file ('-' reads standard input) whose header row names a\n"
    "RotorSpeed column (rpm) and a WindSpeed column (m/s), in any order; other\n"
    "columns, such as a time, pass through unchanged. Cells are separated by\n"
    "commas, or by tabs when the header holds a tab and no comma; lines starting\n"
    "with '#' are comments; a UTF-8 byte-order mark and CR LF line ends are read.\n"
    "Every row is one control period of 0.01 s: the tool calls Ostrel_initialize\n"
    "once, then per row writes Ostrel_U, calls Ostrel_step and writes one output\n"
    "row: the passed-through columns, RotorSpeed, WindSpeed, PitchCmd (degrees)\n"
    "and TorqueCmd (N m) at 17 significant digits (nan, inf, -inf are numbers).\n"
    "--hex adds the binary64 bit patterns of the four values as NAME_bits.\n"
    "\n"
    "--lib names the library file itself (a bare name is a file in the current\n"
    "folder); any library that exports every name of the controller library is\n"
    "replayed, whichever build of the law it holds. The parameter set a library\n"
    "was built with is named by its fingerprint, which the build writes into the\n"
    "file: --print-fingerprint prints it, --expect-fingerprint refuses a library\n"
    "of another (a file that carries none is replayed with a warning).\n"
    "--parameters runs the law linked into this tool on a parameter-set file\n"
    "instead of a library.\n"
    "An output file appears whole when the run succeeds; after a bad row, a\n"
    "write error or Ctrl-C it is absent (an earlier file of that name is kept).\n"
    "Standard output gets every row as soon as it is computed. Messages name\n"
    "file, line and column; the exit status is non-zero on any fault.";

// The command line as parsed. "-" stands for a standard stream in input and output, while an empty
// string in input, parameters or expectFingerprint means the option was not given.
struct Options {
  std::string input;
  std::string output = "-";
  std::string library;
  std::string parameters;          // a set file: the linked law on it, no library
  std::string expectFingerprint;   // 16 hex digits, or empty
  bool printFingerprint = false;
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

std::string open_failure(const std::string &what, const std::string &path) {
  // Saved at once, because building the strings below may call functions that change errno.
  const int why = errno;
  return "cannot open " + what + " " + path + (why != 0 ? std::string(": ") + std::strerror(why) : std::string());
}

std::unique_ptr<std::istream> open_input(const std::string &path) {
  // Cleared so that an old error is not reported as the reason; opening a stream need not set
  // errno, and with 0 the message gives no reason.
  errno = 0;
  // Binary mode passes the bytes through as they are, so line ends are handled by the reader on
  // every platform.
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) {
    throw std::runtime_error(open_failure("input", path));
  }
  return file;
}

// Writing the output would destroy the measurements if it is the input file,
// however either is named (a path, a link, standard input or output): refuse
// before anything is opened for writing.
void refuse_output_over_input(const Options &options) {
  // Standard streams are compared through their descriptors 0 and 1, because a shell may have
  // redirected them to files. With "-o a.csv - < a.csv" the input has no name here, yet it is the
  // same file as the output.
  const bool fromStdin = options.input == "-";
  const bool toStdout = options.output == "-";
  const ostrel::host::FileIdentity input = fromStdin ? ostrel::host::identity_of_descriptor(0)
                                                     : ostrel::host::identity_of_path(options.input);
  const ostrel::host::FileIdentity output = toStdout ? ostrel::host::identity_of_descriptor(1)
                                                     : ostrel::host::identity_of_path(options.output);
  if (input.same_as(output)) {
    throw std::runtime_error("the output " + (toStdout ? std::string("(standard output)") : options.output) +
                             " is the input file " + (fromStdin ? std::string("(standard input)") : options.input) +
                             "; writing it would destroy the measurements");
  }
}

// Worded to follow "; " in a message about a bad row: "the 1 row before it is written", "the 5
// rows before it are written".
std::string count_text_before(std::size_t count) {
  return count == 1 ? "the 1 row before it is written" : "the " + std::to_string(count) + " rows before it are written";
}

std::string rows_text(std::size_t count) { return count == 1 ? "1 row" : std::to_string(count) + " rows"; }

// How far the run got, for a message about a fault in the input.
std::string progress_after_input_fault(std::size_t written, const ostrel::host::OutputFile &output) {
  // Rows written in place are already with the reader and stay there; otherwise the message says
  // that the named file was not written.
  if (output.written_in_place()) {
    return count_text_before(written);
  }
  return "stopped after " + rows_text(written) + "; " + output.path() + " not written";
}

std::unique_ptr<ReplayedController> make_controller(const Options &options) {
  // Tested first, since options.library holds the default path even when --parameters is given,
  // and that library need not exist then.
  if (!options.parameters.empty()) {
    return std::make_unique<SetController>(options.parameters);
  }
  // The resolved path is what gets loaded; the name as the user gave it goes along for messages.
  return std::make_unique<ControllerLibrary>(library_file(options.library), options.library);
}

std::string fingerprint_of(const ReplayedController &controller) {
  const std::optional<uint64_t> fingerprint = controller.fingerprint();
  return fingerprint ? ostrel::fingerprint_text(*fingerprint).digits : std::string("unknown");
}

// The fingerprint the user expects, or else a refusal naming both; a library
// without one is replayed with a warning.
void check_fingerprint(const ReplayedController &controller, const Options &options) {
  // Without an expected fingerprint an unmarked library is merely reported. The warning goes to
  // standard error, so it does not mix with rows on standard output.
  if (!controller.fingerprint() && options.expectFingerprint.empty()) {
    std::cerr << "ostrel-replay: warning: " << controller.name()
              << " carries no parameter-set fingerprint (not a build of this law's sources, or an older one); "
                 "replaying it anyway\n";
  }
  // A library without a fingerprint reads as "unknown" here, which cannot equal 16 hex digits, so
  // it is refused once a fingerprint is expected.
  if (!options.expectFingerprint.empty() && fingerprint_of(controller) != options.expectFingerprint) {
    throw std::runtime_error(controller.name() + " runs the parameter set " + fingerprint_of(controller) +
                             ", not the expected " + options.expectFingerprint);
  }
}

// Runs the whole job in an order that puts every refusal before the output is opened: controller,
// fingerprint, input against output, then the header. A fault in any of these leaves no output
// behind.
void replay(const Options &options) {
  const std::unique_ptr<ReplayedController> replayed = make_controller(options);
  ReplayedController &controller = *replayed;
  if (options.printFingerprint) {
    std::cout << fingerprint_of(controller) << "  " << controller.name() << '\n';
    // Stops before the controller is initialized and before input or output is looked at, which is
    // why INPUT may be absent with this flag.
    return;
  }
  check_fingerprint(controller, options);

  const bool fromStdin = options.input == "-";
  const bool toStdout = options.output == "-";
  refuse_output_over_input(options);
  // Owns the file for as long as the reader uses it, and stays null for standard input, where the
  // reader takes std::cin.
  std::unique_ptr<std::istream> inputFile = fromStdin ? nullptr : open_input(options.input);
  CsvReader reader(fromStdin ? std::cin : *inputFile, fromStdin ? "standard input" : options.input);
  CsvRow row;
  if (!reader.next(row)) {
    throw InputError(reader.source() + ": no header row (the input is empty)");
  }
  // Copies what it needs from the header, so the same row object can be reused for the data rows.
  const ColumnLayout layout(row, reader.source());

  using ostrel::host::OutputFile;
  std::unique_ptr<OutputFile> output =
      toStdout ? std::make_unique<OutputFile>() : std::make_unique<OutputFile>(options.output);
  RowWriter writer(*output, options.hex);
  std::size_t written = 0;
  // Faults in here get the number of finished rows added to their message. Those found earlier,
  // such as a bad header, happen before any output and pass through as they are.
  try {
    writer.header(layout.passed_through_names());
    // Called once for the run: state carries over from row to row, so the rows must be in time
    // order.
    controller.initialize();
    while (reader.next(row)) {
      // Checks the row before the controller sees it, so a bad row does not advance the law, and
      // makes the indexes used by passed_through_cells() below valid.
      const Measurement inputs = layout.measurement(row);
      const Ostrel_Outputs commands = controller.step(inputs);
      writer.row(layout.passed_through_cells(row), inputs, commands.PitchCmd, commands.TorqueCmd);
      // Counted after the row is written, so the number in a message never includes the row that
      // failed.
      ostrel::host::set_progress(++written);
    }
    // Reached when the input ended without a fault, also with no data rows, in which case the
    // output is the header alone.
    output->commit();
  } catch (const InputError &error) {
    // A new exception thrown from a handler is not caught by the handlers beside it, so the text
    // is added once.
    throw InputError(std::string(error.what()) + "; " + progress_after_input_fault(written, *output));
  } catch (const ostrel::host::OutputError &error) {
    throw std::runtime_error(std::string(error.what()) + "; stopped after " + rows_text(written) +
                             (output->written_in_place() ? "" : ", the output is removed"));
  }
  controller.terminate();
}

}  // namespace

int main(int argc, char **argv) {
  // Has to come before anything is read or written on these streams.
  use_binary_standard_streams();
  // Set up before any output is opened, so a stop at any later point is covered.
  ostrel::host::remove_partial_files_on_stop("ostrel-replay");
  ostrel::host::set_progress_unit("rows written");
  Options options;
  // Filled in before the options are declared, because capture_default_str() below takes the
  // current value for the help text.
  options.library = default_library_path();

  CLI::App app(kDescription, "ostrel-replay");
  app.allow_windows_style_options(false);  // on Windows too, /path/to/file.csv is a file, not an option
  CLI::Option *input = app.add_option("INPUT", options.input, "CSV of measurements, or - for standard input");
  app.add_option("-o,--output", options.output, "output CSV, or - for standard output")->capture_default_str();
  CLI::Option *library = app.add_option("--lib", options.library, "controller library to load")->capture_default_str();
  app.add_option("--parameters", options.parameters,
                 "parameter-set file: replay the law linked into this tool on it, instead of a library")
      ->excludes(library);
  app.add_option("--expect-fingerprint", options.expectFingerprint,
                 "refuse a controller whose parameter set has another fingerprint (16 hex digits)")
      ->check(CLI::Validator(
          [](std::string &text) {
            // An empty result accepts the text. Capital letters are refused because
            // check_fingerprint() compares the digits as text, where "AB" and "ab" would differ.
            const bool hex = text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
            return hex ? std::string() : std::string("a fingerprint is 16 lower-case hex digits, not '") + text + "'";
          },
          "FINGERPRINT"));
  CLI::Option *print = app.add_flag("--print-fingerprint", options.printFingerprint,
                                    "print the controller's parameter-set fingerprint and its file, and stop");
  app.add_flag("--hex", options.hex, "add the bit pattern of every value, 16 hex digits");
  // Printing a fingerprint replays nothing, so giving an input with it is reported as an error.
  input->excludes(print);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &help) {
    return app.exit(help);
  } catch (const CLI::ParseError &error) {
    // every error exits with status 1, a bad command line too
    std::cerr << "ostrel-replay: " << error.what() << "\nRun ostrel-replay --help for the options.\n";
    return 1;
  }

  // INPUT is not declared as required, since --print-fingerprint works without it; its absence is
  // therefore checked by hand.
  if (options.input.empty() && !options.printFingerprint) {
    std::cerr << "ostrel-replay: INPUT is required\nRun ostrel-replay --help for the options.\n";
    return 1;
  }
  try {
    replay(options);
  } catch (const std::exception &error) {
    // Sends out the rows still buffered before the message, so that on a terminal they appear in
    // the order they happened.
    std::cout.flush();
    std::cerr << "ostrel-replay: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
