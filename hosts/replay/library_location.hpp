// Where the replay finds the controller library when no --lib is given.
#pragma once

#include <string>

namespace ostrel::replay {

// The first that exists of: the library beside the executable, the library
// at its place relative to the executable in the build tree, and in an
// installed tree. If none exists, that last path, so that the error names it.
// The tool holds no absolute path: a build tree and an installation work alike.
std::string default_library_path();

// The path to load for a library named on the command line: the file it
// names, whatever its spelling (a bare name is a file in the current folder,
// never a search of the loader's path). Throws std::runtime_error saying
// where it looked when no such file exists.
std::string library_file(const std::string &name);

}  // namespace ostrel::replay
