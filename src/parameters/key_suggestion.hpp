// The known key an unknown one most likely misspells: within two edits
// (insertions, deletions, substitutions), letter case ignored. An empty
// string when none is that close.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

std::string closest_known_key(std::string_view unknown);

}  // namespace ostrel
