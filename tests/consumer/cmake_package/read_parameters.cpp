// Reads a parameter file with the installed reader, which needs no TOML
// library of the consumer's: prints its torque ceiling, or the message.
#include <cstdio>
#include <string>

#include "ostrel/parameter_file.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_parameters FILE.toml\n");
    return 2;
  }
  ostrel::ParameterSet set{};
  std::string error;
  if (!ostrel::read_parameter_set(argv[1], set, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: TorqueMax %.17g N m, %u speed-reference points\n", argv[1], set.scalars.TorqueMax,
              static_cast<unsigned>(set.SpeedRef_points));
  return 0;
}
