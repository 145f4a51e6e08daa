// Edits of a parameter file's text for the tests: a key's value replaced
// (a whole array at once), a key renamed or removed, a line added after another, and
// the line a text first appears on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace ostrel::parameters::testing {

// Start and end (past the newline) of the "KEY = ..." entry, a multi-line
// array included; npos when there is none.
inline std::size_t entry_start(const std::string &text, const std::string &key) {
  const std::string needle = "\n" + key + " = ";
  const std::size_t at = text.find(needle);
  return at == std::string::npos ? at : at + 1;
}

inline std::size_t entry_end(const std::string &text, std::size_t start) {
  const std::size_t value = text.find(" = ", start) + 3;
  if (text[value] == '[') {
    return text.find("\n]\n", value) + 3;
  }
  return text.find('\n', value) + 1;
}

inline std::string replace_value(std::string text, const std::string &key, const std::string &value) {
  const std::size_t start = entry_start(text, key);
  EXPECT_NE(start, std::string::npos) << key;
  if (start == std::string::npos) {
    return text;
  }
  return text.replace(start, entry_end(text, start) - start, key + " = " + value + "\n");
}

inline std::string remove_key(std::string text, const std::string &key) {
  const std::size_t start = entry_start(text, key);
  EXPECT_NE(start, std::string::npos) << key;
  if (start == std::string::npos) {
    return text;
  }
  return text.erase(start, entry_end(text, start) - start);
}

inline std::string rename_key(std::string text, const std::string &key, const std::string &name) {
  const std::size_t start = entry_start(text, key);
  EXPECT_NE(start, std::string::npos) << key;
  if (start == std::string::npos) {
    return text;
  }
  return text.replace(start, key.size(), name);
}

inline std::string insert_after(std::string text, const std::string &line, const std::string &added) {
  const std::size_t at = text.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line;
  if (at == std::string::npos) {
    return text;
  }
  return text.insert(at + line.size() + 1, added + "\n");
}

// 1-based line of the first line that starts with `needle`.
inline unsigned line_of(const std::string &text, const std::string &needle) {
  std::size_t at = 0;
  if (text.compare(0, needle.size(), needle) != 0) {
    at = text.find('\n' + needle);
    EXPECT_NE(at, std::string::npos) << needle;
    if (at == std::string::npos) {
      return 0;
    }
    at += 1;
  }
  unsigned line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    line += text[i] == '\n' ? 1U : 0U;
  }
  return line;
}

}  // namespace ostrel::parameters::testing
