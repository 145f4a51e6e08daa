// Where the replay finds the controller library when no --lib is given.
#pragma once

#include <string>

namespace ostrel_replay {

// The first that exists of: the library beside the executable, the library
// at its place in the build tree relative to the executable, the library's
// path when the tool was built. If none exists, that last path, so that the
// error names it.
std::string default_library_path();

}  // namespace ostrel_replay
