// ostrel-sim: the controller in a closed loop with a one-degree-of-freedom
// turbine; writes a CSV time series, a summary and a plot.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "csv_writer.hpp"
#include "hub_wind_writer.hpp"
#include "model_description.hpp"
#include "number_options.hpp"
#include "plot.hpp"
#include "plot_reduction.hpp"
#include "progress.hpp"
#include "run_plan.hpp"
#include "scenario.hpp"
#include "simulation.hpp"
#include "summary.hpp"
#include "turbine.hpp"
#include "turbine_file.hpp"
#include "wind_file.hpp"
#include "ostrel/parameter_file.hpp"
#include "hosts/common/file_identity.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/partial_files.hpp"

namespace {

using namespace ostrel::sim;

// What the command line sets, with the defaults --help prints. An empty optional means "not
// given", and run() fills the gap once the turbine and the first wind are known. Turbine values
// are held twice: turbine has a value whether or not its option was given, while overrides gets
// only the options that were named, and only when there is a turbine file.
struct Options {
  WindChoice wind;
  TurbineChoices turbine;
  std::optional<double> initialRpm;
  std::optional<double> initialPitch;
  double speedSensorLag = 0.0;
  double windSensorLag = 0.0;
  std::string outDir = "out";
  unsigned writeEvery = 1;
  bool noPlot = false;
  std::optional<std::string> python;
  std::string plotScript = default_plot_script();
  bool quiet = false;
  std::uint64_t maxCsvSize = defaultCsvLimit;
  std::optional<std::string> writeWind;
  std::optional<std::string> parameters;   // a parameter set file; none: the built-in set
  bool supervised = false;
  std::optional<std::string> turbineFile;  // a turbine file; none: the built-in rotor
  bool startAtOperatingPoint = false;
  TurbineOverrides overrides;              // what the command line sets over the turbine file
};

// A parameter set or turbine file the run cannot use: exit status 2, as a
// bad option.
class InputRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Binds the options to the fields of o. The app keeps references to them, so o must outlive the
// parse. capture_default_str reads a field when it is called, so defaults have to be in o before
// this runs. The checks act during the parse, where a bad value raises a ParseError that main
// turns into status 2.
void add_options(CLI::App &app, Options &o) {
  auto *constant = app.add_option("--wind-constant", o.wind.constant, "Constant hub wind speed, m/s")
                       ->check(number_within(windSpeedRange));
  auto *steps = app.add_option("--wind-steps", o.wind.steps,
                               "Speed steps TIME:SPEED,TIME:SPEED,... (s, m/s); each speed holds from its time on, "
                               "the first also before it");
  auto *ramp = app.add_option("--wind-ramp", o.wind.ramp, "Linear ramp FROM:TO (m/s) over the duration");
  auto *turbulent = app.add_option("--wind-turbulent", o.wind.turbulent,
                                   "Kaimal turbulent wind MEAN:INTENSITY (m/s, sigma/mean)");
  auto *file = app.add_option("--wind-file", o.wind.file,
                              "Wind file: CSV of time,speed (.csv) or uniform hub-height wind (other names)")
                   ->check(CLI::ExistingFile);
  auto *condition = app.add_option("--wind-condition", o.wind.condition,
                                   "Load-case wind NAME:SPEED at hub height (m/s): steady, ntm, etm (Kaimal "
                                   "turbulence with the class's sigma_1), eog, ecd (gusts from --event-start)");
  app.add_option("--wind-class", o.wind.windClass, "Wind class of --wind-condition: I, II or III")
      ->check(CLI::IsMember({"I", "II", "III"}))
      ->capture_default_str();
  app.add_option("--turbulence-category", o.wind.turbulenceCategory,
                 "Turbulence category of --wind-condition: A+, A, B or C")
      ->check(CLI::IsMember({"A+", "A", "B", "C"}))
      ->capture_default_str();
  // No default is captured here: a diameter left unset is replaced in run() by twice the radius of
  // the simulated rotor.
  app.add_option("--rotor-diameter", o.wind.rotorDiameter,
                 "Rotor diameter for the extreme operating gust, m (default: the simulated rotor's)")
      ->check(number_above(lengthRange));
  app.add_option("--event-start", o.wind.eventStart, "Start of the eog or ecd event, s")
      ->check(number_within(eventStartRange))
      ->capture_default_str();
  app.add_option("--write-wind", o.writeWind,
                 "Write the wind as a uniform hub-height wind file to this path and stop (no simulation)");
  // The six wind sources rule each other out in pairs, so at most one can be given. None at all is
  // allowed and selects the default scenario.
  const std::vector<CLI::Option *> sources{constant, steps, ramp, turbulent, file, condition};
  for (CLI::Option *a : sources) {
    for (CLI::Option *b : sources) {
      // CLI11 throws when an option is told to exclude itself, hence the test.
      if (a != b) a->excludes(b);
    }
  }
  app.add_option("--wind-format", o.wind.fileFormat, "Wind file format: auto (by name), csv or hh")
      ->check(CLI::IsMember({"auto", "csv", "hh"}))
      ->capture_default_str();
  app.add_option("--seed", o.wind.seed, "Seed of the turbulent wind, 0 to 2^64 - 1")
      ->check(seed_number())
      ->capture_default_str();
  app.add_option("--hub-height", o.wind.hubHeight, "Hub height for the Kaimal length scale, m")
      ->check(number_above(lengthRange))
      ->capture_default_str();
  app.add_option("--length-scale", o.wind.lengthScale,
                 "Kaimal integral length scale, m (default 8.1 x 0.7 x min(hub height, 60 m) = 340.2 m)")
      ->check(number_above(lengthRange));
  app.add_option("--duration", o.wind.duration,
                 "Simulated time, s (default: 600 s; steps: the last step + 60 s; file: its last time; "
                 "default scenario: all of it), 0.01 s (one step) to 1e7 s")
      ->check(number_within(durationRange));
  // The default depends on the turbine and the first wind, which are not known while parsing, so
  // the field stays empty and run() computes the value. The same holds for the pitch below.
  app.add_option("--initial-rpm", o.initialRpm,
                 "Rotor speed at the start, rpm (default: the optimal tip-speed ratio at the first wind, "
                 "within the turbine's minimum and rated speeds)")
      ->check(number_within(initialRotorSpeedRange));
  app.add_option("--initial-pitch", o.initialPitch, "Blade pitch at the start, deg (default: the turbine's fine "
                                                    "pitch)")
      ->check(number_within(pitchAngleRange));
  app.add_option("--inertia", o.turbine.inertia, "Rotor inertia J, kg m^2")
      ->check(number_within(inertiaRange))
      ->capture_default_str();
  app.add_option("--pitch-time-constant", o.turbine.pitchTimeConstant, "Pitch actuator lag, s")
      ->check(number_within(pitchTimeConstantRange))
      ->capture_default_str();
  app.add_option("--pitch-rate-limit", o.turbine.pitchRateLimit, "Pitch actuator rate limit, deg/s")
      ->check(number_within(pitchRateLimitRange))
      ->capture_default_str();
  app.add_option("--speed-sensor-lag", o.speedSensorLag, "First-order lag of the measured rotor speed, s (0: none)")
      ->check(number_within(sensorLagRange))
      ->capture_default_str();
  app.add_option("--wind-sensor-lag", o.windSensorLag, "First-order lag of the measured hub wind, s (0: none)")
      ->check(number_within(sensorLagRange))
      ->capture_default_str();
  app.add_option("--out", o.outDir, "Output folder: ostrel-sim.csv, summary.txt, ostrel-sim.png")
      ->capture_default_str();
  // The check keeps out zero, by which simulate_into would otherwise take a remainder.
  app.add_option("--write-every", o.writeEvery, "Write every Nth step to the CSV (the summary uses every step)")
      ->check(positive_count())
      ->capture_default_str();
  // A transform rather than a check, because it rewrites the text before CLI11 converts it: "4GB"
  // becomes "4000000000", which the integer field can read. The default is given as text so that
  // --help shows the unit and not a row of digits.
  app.add_option("--max-csv-size", o.maxCsvSize,
                 "Refuse a run whose CSV could be larger, bytes or with a unit (kB, MB, GB: powers of 1000)")
      ->transform(size_in_bytes())
      ->default_str("4GB");
  app.add_option("--parameters", o.parameters,
                 "Parameter set file (TOML) the controller runs on (default: the built-in set)");
  app.add_flag("--supervisor", o.supervised,
               "Supervise the controller: trips (overspeed, reverse rotation, stall, ...) shut the turbine down "
               "at the set's rate limits; the CSV gains a trip column");
  app.add_option("--turbine", o.turbineFile,
                 "Turbine file (as ostrel-tune reads) whose OpenFAST case gives the rotor: C_p table, radius, "
                 "inertia, gearbox; speeds, efficiency, pitch rate and air density from the file "
                 "(default: the built-in rotor)");
  app.add_flag("--start-at-operating-point", o.startAtOperatingPoint,
               "Start the controller at rest at the initial rotor speed and pitch in the first wind, instead of "
               "from its start-up state (pitch command, half the torque ceiling)");
  app.add_flag("--no-plot", o.noPlot, "Do not make the PNG (a PNG of an earlier run is removed)");
  app.add_option("--python", o.python,
                 "Python for the plot (default: /usr/bin/python3, then python3, the first that imports "
                 "matplotlib)");
  app.add_option("--plot-script", o.plotScript, "The plot script")->capture_default_str();
  app.add_flag("-q,--quiet", o.quiet, "Print nothing but errors: no statement of the run, progress or summary");
}

std::string join(const std::string &dir, const char *name) { return (std::filesystem::path(dir) / name).string(); }

// Columns of the plot's reduction: about two per pixel of its 880-pixel width.
constexpr std::size_t plotColumns = 1600;

// Removes an earlier run's output that this run does not write, so that the
// folder never mixes two runs.
void remove_earlier_output(const std::string &path) {
  std::error_code error;
  // With an error_code the call does not throw, and a file that does not exist is no error, so a
  // first run into an empty folder passes.
  std::filesystem::remove(path, error);
  if (error) throw ostrel::host::OutputError(path + ": cannot remove the earlier run's file: " + error.message());
}

// An output that is one of the inputs would destroy it: refuse before
// anything is written, however either is named. The advice says which option
// names the outputs.
void refuse_outputs_over_inputs(const Options &o, const std::vector<std::string> &outputs,
                                const std::string &advice) {
  std::vector<std::pair<std::string, std::string>> inputs;
  if (o.wind.file) inputs.emplace_back("the wind file", *o.wind.file);
  if (o.parameters) inputs.emplace_back("the parameter set file", *o.parameters);
  if (o.turbineFile) inputs.emplace_back("the turbine file", *o.turbineFile);
  // The plot script is an input only when a plot is drawn. With --no-plot or --write-wind it is
  // never run, so it is left out of the comparison.
  if (!o.noPlot && !o.writeWind) inputs.emplace_back("the plot script", o.plotScript);
  for (const auto &[what, input] : inputs) {
    // Each input is compared with each output, and the first match ends the run. The message names
    // both paths as the user gave them, since they may differ in spelling and still be one file.
    const ostrel::host::FileIdentity in = ostrel::host::identity_of_path(input);
    for (const std::string &output : outputs) {
      if (in.same_as(ostrel::host::identity_of_path(output))) {
        throw ostrel::host::OutputError("the output " + output + " is " + what + " " + input +
                                        "; " + advice);
      }
    }
  }
}

// The lines naming the set and the turbine, when they are not the built-in ones.
std::string run_inputs(const Options &o, const SimulationSettings &settings, const Turbine &turbine) {
  std::string text;
  if (o.parameters) {
    text += "Parameters: " + *o.parameters + ", fingerprint " +
            ostrel::fingerprint_text(ostrel::fingerprint(*settings.parameters)).digits + "\n";
  }
  if (turbine.own) text += "Turbine: " + turbine.own->name + " from " + turbine.own->turbineFile + "\n";
  return text;
}

// Turns the reader's false and its message into an InputRefused, so that a bad set ends with
// status 2.
ostrel::ParameterSet read_parameters(const std::string &path) {
  ostrel::ParameterSet set{};
  std::string error;
  if (!ostrel::read_parameter_set(path, set, error)) throw InputRefused(error);
  return set;
}

// Without a turbine file the rotor comes from o.turbine, defaults included. With one, only
// o.overrides is passed on, so that a default of the command line cannot displace a value of the
// file. The reader's error becomes an InputRefused for the sake of the exit status.
Turbine turbine_of(const Options &o) {
  if (!o.turbineFile) return make_turbine(o.turbine);
  try {
    return read_turbine_file(*o.turbineFile, o.overrides);
  } catch (const TurbineFileError &e) {
    throw InputRefused(e.what());
  }
}

// Runs the simulation into the CSV (left complete under its temporary name)
// and the plot's reduction; returns the summary table.
std::string simulate_into(const Turbine &turbine, const Scenario &scenario, const SimulationSettings &settings,
                          const RunPlan &plan, const Options &o, CsvWriter &csv, PlotReduction &plotted) {
  // The summary takes every sample whatever --write-every says, so thinning the CSV does not
  // change the table.
  Summary summary(settings.supervised);
  // The progress line is switched on only when standard error is a terminal and --quiet is not
  // given, which keeps it out of logs.
  ProgressLine progress(plan.steps, standard_error_is_terminal() && !o.quiet);
  std::uint64_t step = 0;
  // The try block also covers csv.complete(), so that a failure on finishing the file is reported
  // with the simulated time, like a failure in the middle of the run.
  try {
    simulate(turbine, scenario.wind, settings, [&](const Sample &s) {
      summary.add(s);
      // step still holds the index of this sample, counted from 0, so the first sample is always
      // written: with --write-every 10 the CSV gets samples 0, 10, 20 and so on. Raising step
      // before this line would shift the rows.
      if (step % o.writeEvery == 0) csv.write(s);
      if (!o.noPlot) plotted.add(s);
      progress.step(++step);
    });
    progress.finish();
    // The CSV is finished here but keeps its temporary name. Its commit waits in run() until the
    // summary is finished and the plot is drawn or has failed.
    csv.complete();
  } catch (const ostrel::host::OutputError &e) {
    // The progress line is ended first, so that the error message does not run into it.
    progress.finish();
    char simulated[64];
    // step counts the samples handled in full. A write that fails at index 2500 leaves it at 2500,
    // which with a 0.01 s step reads "25.00" of the duration.
    std::snprintf(simulated, sizeof simulated, "%.2f of %.2f s", static_cast<double>(step) * controlPeriod,
                  scenario.duration);
    throw ostrel::host::OutputError(std::string(e.what()) + "; stopped after " + simulated +
                                    " simulated, no output written");
  }
  return "Wind: " + scenario.description + "\n" + run_inputs(o, settings, turbine) + summary.table();
}

// Carries out one parsed command line: it checks the output paths, reads the input files, builds
// the scenario, states the size of the run, simulates, draws and then commits the outputs. The
// checks come before the first write, so a refused run touches no file. Failures leave as
// exceptions, which main turns into an exit status; a normal return is 0.
int run(const Options &o) {
  const std::string csvPath = join(o.outDir, "ostrel-sim.csv");
  const std::string summaryPath = join(o.outDir, "summary.txt");
  const std::string pngPath = join(o.outDir, "ostrel-sim.png");
  // With --write-wind the wind file is the only output, so the files of the output folder are not
  // compared with the inputs.
  if (o.writeWind) {
    refuse_outputs_over_inputs(o, {*o.writeWind}, "choose another --write-wind file");
  } else {
    refuse_outputs_over_inputs(o, {csvPath, summaryPath, pngPath}, "choose another --out folder");
  }
  // The set is kept in this function because settings holds only a pointer to it. It has to live
  // until simulate_into returns, which reads it once more for the fingerprint.
  const std::optional<ostrel::ParameterSet> parameters =
      o.parameters ? std::optional<ostrel::ParameterSet>(read_parameters(*o.parameters)) : std::nullopt;
  const Turbine turbine = turbine_of(o);
  // A copy, since o is const and the diameter may have to be filled in.
  WindChoice wind = o.wind;
  // An unset diameter is not above zero and becomes that of the simulated rotor: a radius of 120 m
  // gives 240 m. This is why the turbine is made before the scenario.
  if (!(wind.rotorDiameter > 0.0)) wind.rotorDiameter = 2.0 * turbine.radius;
  const Scenario scenario = make_scenario(wind);
  // Leaves before the run is planned, so neither the CSV limit nor the output folder plays a part
  // when only the wind is written.
  if (o.writeWind) {
    write_hub_height_wind(*o.writeWind, scenario);
    if (!o.quiet) std::cout << "Wrote " << *o.writeWind << " (" << scenario.description << ")\n";
    return 0;
  }
  const RunPlan plan = plan_run(scenario.duration, o.writeEvery, o.supervised);
  // Stands before the output folder is created, so a run refused for its size leaves nothing
  // behind.
  check_csv_limit(plan, o.maxCsvSize);
  // Flushed at once, because the simulation that follows may take long and the statement is meant
  // to be read before it.
  if (!o.quiet) std::cout << "Run: " << describe(plan) << "\n" << std::flush;

  const double firstWind = scenario.wind.at(0.0);
  // The values are matched to the fields by position. Several neighbours are plain doubles, such
  // as the two sensor lags, so a swap would compile without an error; keep this order in step with
  // SimulationSettings. The pointer is null for the built-in set.
  SimulationSettings settings{scenario.duration,
                              o.initialRpm.value_or(default_initial_rotor_speed(turbine, firstWind)),
                              o.initialPitch.value_or(turbine.finePitchDeg), o.speedSensorLag, o.windSensorLag,
                              parameters ? &*parameters : nullptr, o.supervised, o.startAtOperatingPoint};

  std::error_code error;
  // A folder that already exists is not an error here, and missing parent folders are created as
  // well.
  std::filesystem::create_directories(o.outDir, error);
  if (error) throw ostrel::host::OutputError(o.outDir + ": cannot create the output folder: " + error.message());

  // The plot script starts now and imports matplotlib while the run goes on.
  std::optional<ostrel::host::OutputFile> png;
  // Declared after png and therefore destroyed before it. When an exception leaves this function,
  // the plot process goes first and then the file whose temporary path it was given.
  std::optional<PlotProcess> plot;
  if (!o.noPlot) {
    png.emplace(pngPath);
    plot.emplace(o.python, o.plotScript, png->temporary_path(), scenario.description);
  }

  CsvWriter csv(csvPath, o.supervised);
  // Built even with --no-plot, when simulate_into adds nothing to it and its text is not asked
  // for.
  PlotReduction plotted(scenario.duration, plotColumns);
  const std::string table = simulate_into(turbine, scenario, settings, plan, o, csv, plotted);
  // The summary is completed under its temporary name before anything is committed, so a failure
  // while writing it leaves an earlier run's files in place.
  ostrel::host::OutputFile summaryFile(summaryPath);
  summaryFile.write(table + "\n" + model_description(turbine));
  summaryFile.complete();

  // The outputs take their places together, or an earlier run's stay.
  const auto commit_outputs = [&](bool withPlot) {
    // Held to the end of the lambda, past the last commit, because a stop between two renames
    // would leave files of two runs side by side.
    const ostrel::host::StopSignalsHeld held;
    // Comes before the commits: if the old PNG cannot be removed, this throws while the earlier
    // CSV and summary are still in place.
    if (!withPlot) remove_earlier_output(pngPath);
    csv.commit();
    summaryFile.commit();
    if (withPlot) png->commit();
    ostrel::host::set_progress_phase("with its outputs written");
  };
  if (!plot) {
    // False makes the commit remove a PNG of an earlier run, which would not belong to the new
    // CSV.
    commit_outputs(false);
    if (!o.quiet) std::cout << table << "\nWrote " << csvPath << ", " << summaryPath << "\n";
    return 0;
  }
  ostrel::host::set_progress_phase("while drawing the plot");
  try {
    plot->draw(plotted.text());
  } catch (const PlotError &e) {
    // A failed plot does not cost the simulation: the CSV and the summary are committed without
    // it. The table is printed here because the throw below skips the usual printing, and the run
    // still ends with status 1.
    commit_outputs(false);
    if (!o.quiet) std::cout << table << std::flush;
    throw PlotError(std::string(e.what()) + "; " + csvPath + " and " + summaryPath + " are written, no plot");
  }
  commit_outputs(true);
  if (!o.quiet) std::cout << table << "\nWrote " << csvPath << ", " << summaryPath << ", " << pngPath << "\n";
  return 0;
}

}  // namespace

// Sets up the removal of partial files before any output can exist, then builds the options,
// parses them and hands over to run(). Each exception that gets this far is printed on standard
// error with the program's name and mapped to a status.
int main(int argc, char **argv) {
  ostrel::host::remove_partial_files_on_stop("ostrel-sim");
  ostrel::host::set_progress_unit("steps simulated");
  Options options;
  CLI::App app{"ostrel-sim: the Ostrel controller in a closed loop with a one-degree-of-freedom 15 MW rotor.\n"
               "Without a wind option it runs the " + default_scenario_description(1) + ".",
               "ostrel-sim"};
  // Built before the parse from default choices, so --help describes the built-in rotor even when
  // --turbine is on the same command line.
  app.footer("\n" + model_description(make_turbine(TurbineChoices{})) +
             "\nWind: one of --wind-constant, --wind-steps, --wind-ramp, --wind-turbulent, --wind-file, --wind-condition.\n"
             "  turbulent  Kaimal S(f) = 4 sigma^2 (L/V) / (1 + 6 f L/V)^(5/3), sigma = TI x V; a sum of cosines\n"
             "             at the harmonics of the duration up to 5 Hz (0.1 s samples, interpolated), phases\n"
             "             from the seed (std::mt19937_64); variance scaled to sigma^2; same seed, same wind;\n"
             "             summed by an inverse FFT (FFTW), at most 10 days\n"
             "  csv file   time,speed per line, commas or tabs; optional header; '#' comments\n"
             "  hh file    time, horizontal speed, direction, vertical speed, horizontal shear, power-law vertical\n"
             "             shear, linear vertical shear, gust speed; '!' and '#' comments; hub wind = horizontal + gust\n"
             "  files are interpolated linearly in time, their ends held\n"
             "  condition  ntm sigma_1 = I_ref (0.75 V + 5.6), etm sigma_1 = 2 I_ref (0.072 (V_ave/2 + 3)\n"
             "             (V/2 - 4) + 10), as turbulent; eog and ecd the gusts of IEC 61400-1 ed. 3\n"
             "\nOutputs: each file is written under a temporary name and renamed when whole; a failed or\n"
             "interrupted run leaves no partial file, and a PNG of an earlier run is removed when this run makes none.\n"
             "Before the run the simulated time, the steps and the CSV size are stated; progress shows on a terminal.\n"
             "\nExit status: 0 done, 1 a run error (wind file, output, plot), 2 a bad option or a run beyond\n"
             "--max-csv-size.");
  add_options(app, options);
  try {
    // CallForHelp is itself a ParseError, so its handler has to come first. In the other order
    // --help would be reported as a bad option with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\nRun ostrel-sim --help for the options.\n";
    return 2;
  }
  // The fields of options.turbine hold a value either way, so only the count of an option tells a
  // given value from a default. With --turbine and --inertia 3e8, the inertia alone is overridden,
  // and the pitch lag and rate limit are left to the file.
  if (options.turbineFile) {
    // Over a turbine file only what the command line names.
    if (app.count("--inertia") > 0) options.overrides.inertia = options.turbine.inertia;
    if (app.count("--pitch-time-constant") > 0) options.overrides.pitchTimeConstant = options.turbine.pitchTimeConstant;
    if (app.count("--pitch-rate-limit") > 0) options.overrides.pitchRateLimit = options.turbine.pitchRateLimit;
  }
  // The handlers run from special to general. InputRefused is a std::runtime_error, so placed
  // after std::exception it would never be reached and a refused file would end with status 1.
  try {
    return run(options);
  } catch (const InputRefused &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 2;
  } catch (const ScenarioError &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 2;
  } catch (const RunTooLarge &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 2;
  } catch (const std::exception &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 1;
  }
}
