// Writes the built-in set as parameters/ostrel-builtin.toml (the path given):
//   write_builtin_parameter_file parameters/ostrel-builtin.toml
#include <cstdio>
#include <fstream>

#include "builtin_set.hpp"
#include "ostrel/parameter_file.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.toml\n", argv[0]);
    return 2;
  }
  // Binary mode keeps the newlines as they were generated on every platform.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << ostrel::write_parameter_set(ostrel::parameters::testing::builtin_set(),
                                     ostrel::parameters::testing::kBuiltinDescription);
  // Closing flushes the buffer first, so the check below sees a failed open, a failed write and a
  // failed flush alike.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
