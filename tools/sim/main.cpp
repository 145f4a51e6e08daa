// ostrel-sim: the controller in a closed loop with a one-degree-of-freedom
// turbine; writes a CSV time series, a summary and a plot.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "controller_view.hpp"
#include "csv_writer.hpp"
#include "model_description.hpp"
#include "plot.hpp"
#include "scenario.hpp"
#include "simulation.hpp"
#include "summary.hpp"
#include "turbine.hpp"
#include "wind_file.hpp"

#ifndef OSTREL_SIM_PLOT_SCRIPT
// Used when the build defines no path; --plot-script replaces either one at run time.
#define OSTREL_SIM_PLOT_SCRIPT "plot_sim.py"
#endif

namespace {

using namespace ostrel::sim;

// The optional members stay empty unless given, and run() then works out their values from the
// turbine, the first wind or the controller's tables.
struct Options {
  WindChoice wind;
  TurbineChoices turbine;
  std::optional<double> initialRpm;
  std::optional<double> initialPitch;
  double speedSensorLag = 0.0;
  double windSensorLag = 0.0;
  std::string outDir = "out";
  unsigned writeEvery = 1;
  bool plot = true;
  std::optional<std::string> python;
  std::string plotScript = OSTREL_SIM_PLOT_SCRIPT;
  bool quiet = false;
};

// Binds each option to a field of o, so o must outlive the parse. Fields already hold their
// defaults here, which is what capture_default_str copies into the help text.
void add_options(CLI::App &app, Options &o) {
  auto *constant = app.add_option("--wind-constant", o.wind.constant, "Constant hub wind speed, m/s");
  auto *steps = app.add_option("--wind-steps", o.wind.steps,
                               "Speed steps TIME:SPEED,TIME:SPEED,... (s, m/s); each speed holds from its time on, "
                               "the first also before it");
  auto *ramp = app.add_option("--wind-ramp", o.wind.ramp, "Linear ramp FROM:TO (m/s) over the duration");
  auto *turbulent = app.add_option("--wind-turbulent", o.wind.turbulent,
                                   "Kaimal turbulent wind MEAN:INTENSITY (m/s, sigma/mean)");
  auto *file = app.add_option("--wind-file", o.wind.file,
                              "Wind file: CSV of time,speed (.csv) or uniform hub-height wind (other names)")
                   ->check(CLI::ExistingFile);
  // Each source excludes the other four, so giving two of them, such as --wind-ramp with
  // --wind-file, is a parse error. None of them is required; without one the default scenario
  // runs. A new wind source must join this list to be exclusive too.
  const std::vector<CLI::Option *> sources{constant, steps, ramp, turbulent, file};
  for (CLI::Option *a : sources) {
    for (CLI::Option *b : sources) {
      if (a != b) a->excludes(b);
    }
  }
  app.add_option("--wind-format", o.wind.fileFormat, "Wind file format: auto (by name), csv or hh")
      ->check(CLI::IsMember({"auto", "csv", "hh"}))
      ->capture_default_str();
  app.add_option("--seed", o.wind.seed, "Seed of the turbulent wind")->capture_default_str();
  app.add_option("--hub-height", o.wind.hubHeight, "Hub height for the Kaimal length scale, m")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--length-scale", o.wind.lengthScale,
                 "Kaimal integral length scale, m (default 8.1 x 0.7 x min(hub height, 60 m) = 340.2 m)")
      ->check(CLI::PositiveNumber);
  // No default is captured, since it depends on the wind source; the help text spells out the
  // cases instead.
  app.add_option("--duration", o.wind.duration,
                 "Simulated time, s (default: 600 s; steps: the last step + 60 s; file: its last time; "
                 "default scenario: all of it)");
  // Zero is accepted, which starts the rotor at rest.
  app.add_option("--initial-rpm", o.initialRpm,
                 "Rotor speed at the start, rpm (default: the optimal tip-speed ratio at the first wind, "
                 "within 2.785 to 5.382 rpm)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--initial-pitch", o.initialPitch, "Blade pitch at the start, deg (default 3, the controller's "
                                                    "start-up command)");
  app.add_option("--inertia", o.turbine.inertia, "Rotor inertia J, kg m^2")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--pitch-time-constant", o.turbine.pitchTimeConstant, "Pitch actuator lag, s")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--pitch-rate-limit", o.turbine.pitchRateLimit, "Pitch actuator rate limit, deg/s")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--speed-sensor-lag", o.speedSensorLag, "First-order lag of the measured rotor speed, s (0: none)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--wind-sensor-lag", o.windSensorLag, "First-order lag of the measured hub wind, s (0: none)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--out", o.outDir, "Output folder: ostrel-sim.csv, summary.txt, ostrel-sim.png")
      ->capture_default_str();
  // The check also protects run(), which takes the step count modulo this value; zero would divide
  // by zero.
  app.add_option("--write-every", o.writeEvery, "Write every Nth step to the CSV (the summary uses every step)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  // The leading exclamation mark makes the flag store false, so --no-plot clears o.plot, which
  // starts out true.
  app.add_flag("!--no-plot", o.plot, "Do not make the PNG");
  app.add_option("--python", o.python,
                 "Python for the plot (default: /usr/bin/python3, then python3, the first that imports "
                 "matplotlib)");
  app.add_option("--plot-script", o.plotScript, "The plot script")->capture_default_str();
  app.add_flag("-q,--quiet", o.quiet, "Do not print the summary");
}

std::string join(const std::string &dir, const char *name) { return (std::filesystem::path(dir) / name).string(); }

// Runs one simulation from options to files. The scenario and turbine are built before the output
// folder is touched, so an error in them leaves nothing behind. Then the CSV, the summary and the
// plot are made in that order, and failures leave as exceptions for main() to turn into an exit
// status.
int run(const Options &o) {
  const Scenario scenario = make_scenario(o.wind);
  const Turbine turbine = make_turbine(o.turbine);
  const double firstWind = scenario.wind.at(0.0);
  // The fallbacks match the run: rotor speed follows from the wind at time 0 and the pitch from
  // the controller's own start-up table entry.
  SimulationSettings settings{scenario.duration,
                              o.initialRpm.value_or(default_initial_rotor_speed(turbine, firstWind)),
                              o.initialPitch.value_or(start_up_pitch()), o.speedSensorLag, o.windSensorLag};

  std::error_code error;
  // A folder that already exists is no error, so a second run into the same place goes ahead.
  std::filesystem::create_directories(o.outDir, error);
  if (error) throw OutputError(o.outDir + ": cannot create the output folder: " + error.message());

  const std::string csvPath = join(o.outDir, "ostrel-sim.csv");
  CsvWriter csv(csvPath);
  Summary summary;
  std::size_t step = 0;
  // The summary receives every sample, the CSV only those whose index is a multiple of writeEvery.
  // With 100, samples 0, 100 and 200 are written; the first is always included, the last only if
  // its index fits.
  simulate(turbine, scenario.wind, settings, [&](const Sample &s) {
    summary.add(s);
    if (step++ % o.writeEvery == 0) csv.write(s);
  });
  // Must come before make_plot, which is handed this file's path.
  csv.commit();

  // The same text goes to the file and the screen; only the file also gets the model description.
  const std::string table = "Wind: " + scenario.description + "\n" + summary.table();
  OutputFile summaryFile(join(o.outDir, "summary.txt"));
  summaryFile.write(table + "\n" + model_description(turbine));
  summaryFile.commit();
  if (!o.quiet) std::cout << table << std::flush;

  if (o.plot) {
    const std::string pngPath = join(o.outDir, "ostrel-sim.png");
    // Comes last, so when no suitable Python is found or the script fails, the CSV and the summary
    // have already been committed. The exception still gives the run exit status 1.
    make_plot(find_plotting_python(o.python), o.plotScript, csvPath, pngPath, scenario.description);
    if (!o.quiet) std::cout << "\nWrote " << csvPath << ", " << join(o.outDir, "summary.txt") << ", " << pngPath
                            << "\n";
  } else if (!o.quiet) {
    std::cout << "\nWrote " << csvPath << ", " << join(o.outDir, "summary.txt") << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  CLI::App app{"ostrel-sim: the Ostrel controller in a closed loop with a one-degree-of-freedom 15 MW rotor.\n"
               "Without a wind option it runs the " + default_scenario_description(1) + ".",
               "ostrel-sim"};
  // Built before parsing, so the help describes the default turbine even when options such as
  // --inertia are given along with --help.
  app.footer("\n" + model_description(make_turbine(TurbineChoices{})) +
             "\nWind: one of --wind-constant, --wind-steps, --wind-ramp, --wind-turbulent, --wind-file.\n"
             "  turbulent  Kaimal S(f) = 4 sigma^2 (L/V) / (1 + 6 f L/V)^(5/3), sigma = TI x V; a sum of cosines\n"
             "             at the harmonics of the duration up to 5 Hz (0.1 s samples, interpolated), phases\n"
             "             from the seed (std::mt19937_64); variance scaled to sigma^2; same seed, same wind\n"
             "  csv file   time,speed per line; optional header; '#' comments\n"
             "  hh file    time, horizontal speed, direction, vertical speed, horizontal shear, power-law vertical\n"
             "             shear, linear vertical shear, gust speed; '!' comments; hub wind = horizontal + gust\n"
             "  files are interpolated linearly in time, their ends held\n"
             "\nExit status: 0 done, 1 a run error (wind file, output, plot), 2 a bad option.");
  add_options(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    // CallForHelp derives from ParseError, so this handler must stay above the next one, or asking
    // for help would be reported as an error with status 2.
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\nRun ostrel-sim --help for the options.\n";
    // Returns a fixed 2 rather than the library's own code for each kind of parse error, in line
    // with the statuses listed in the footer.
    return 2;
  }
  try {
    return run(options);
  } catch (const ScenarioError &e) {
    // Handled ahead of std::exception so that it ends with status 2, like an option the parser
    // rejects, and not with the 1 of a run error.
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 2;
  } catch (const std::exception &e) {
    std::cerr << "ostrel-sim: " << e.what() << "\n";
    return 1;
  }
}
