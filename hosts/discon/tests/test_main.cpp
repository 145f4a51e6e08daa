// Test program entry: GoogleTest's options, plus --discon-library=PATH to test
// another build of the adapter (a Windows DLL, for instance).
#include <gtest/gtest.h>

#include <string>

#include "discon_library.hpp"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string option = "--discon-library=";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.compare(0, option.size(), option) == 0) {
      ostrel::discon::testing::set_library_path_argument(argument.substr(option.size()));
    }
  }
  return RUN_ALL_TESTS();
}
