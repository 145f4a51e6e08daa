// toml++ as this reader uses it: header only, no exceptions (a parse returns
// its error), floats through std::from_chars (correctly rounded, and locale-
// free), no formatters. Included by the reader's sources only.
#pragma once

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_FLOAT_CHARCONV 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>
