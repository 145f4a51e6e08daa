// The Windows build's parameter-file reader, as a host reaches it: ostrel.dll's
// ostrel_parameters_read on parameters/ostrel-builtin.toml must give the
// built-in numbers bit for bit.
//
//   parameter_file_host PARAMETER_FILE
#include <cstdio>
#include <string>

#include "capi/parameter_handle.hpp"
#include "ostrel/ostrel.h"
#include "parameters/tests/builtin_set.hpp"
#include "parameters/tests/set_comparison.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parameter_file_host PARAMETER_FILE\n");
    return 2;
  }
  char error[512];
  ostrel_parameters *set = ostrel_parameters_read(argv[1], error, sizeof error);
  if (set == nullptr) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  const std::string difference =
      ostrel::parameters::testing::first_difference(set->set, ostrel::parameters::testing::builtin_set());
  ostrel_parameters_free(set);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], difference.c_str());
    return 1;
  }
  std::printf("%s: the built-in set, bit for bit\n", argv[1]);
  return 0;
}
