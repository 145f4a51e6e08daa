// Parameter sets through the C API: a file or a text in, a set or NULL and a
// message out, the message cut to the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capi/parameter_handle.hpp"
#include "ostrel/ostrel.h"
#include "ostrel/parameter_file.hpp"
#include "parameters/tests/builtin_set.hpp"
#include "parameters/tests/set_comparison.hpp"

namespace {

// Binary mode keeps line ends as they are on disk, so the size is the file's byte count. If the
// file cannot be opened the text is empty, and the parse that uses it fails its assertion.
std::string builtin_text() {
  std::ifstream in(OSTREL_BUILTIN_PARAMETER_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ParameterLoading, ReadsTheBuiltinFile) {
  char error[256];
  // The buffer starts without a NUL anywhere, so the empty string expected below shows that
  // success also writes a terminator.
  std::memset(error, 'x', sizeof error);
  ostrel_parameters *set = ostrel_parameters_read(OSTREL_BUILTIN_PARAMETER_FILE, error, sizeof error);
  ASSERT_NE(set, nullptr) << error;
  EXPECT_STREQ(error, "");
  EXPECT_EQ(ostrel::parameters::testing::first_difference(set->set, ostrel::parameters::testing::builtin_set()), "");
  ostrel_parameters_free(set);
}

TEST(ParameterLoading, ParsesExactlyTheGivenBytes) {
  // no terminating NUL, and bytes after the text that are no TOML
  std::string text = builtin_text();
  // Taken before the append, so the length covers the set alone; a parser that reads one byte too
  // far meets the control character 0x01.
  const size_t length = text.size();
  text += "\x01 not part of the set";
  std::vector<char> bytes(text.begin(), text.end());
  char error[256];
  ostrel_parameters *set = ostrel_parameters_parse(bytes.data(), length, error, sizeof error);
  ASSERT_NE(set, nullptr) << error;
  EXPECT_EQ(ostrel::parameters::testing::first_difference(set->set, ostrel::parameters::testing::builtin_set()), "");
  ostrel_parameters_free(set);
}

TEST(ParameterLoading, RefusalGivesNullAndTheReadersMessage) {
  const std::string text = "format = 2\n";
  // The C++ reader, given the same text and the name "<memory>", supplies the expected message, so
  // the test holds the C API to the reader's wording without repeating it.
  ostrel::ParameterSet unused{};
  std::string expected;
  ASSERT_FALSE(ostrel::parse_parameter_set(text, "<memory>", unused, expected));
  char error[256];
  EXPECT_EQ(ostrel_parameters_parse(text.data(), text.size(), error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), expected);
  EXPECT_EQ(ostrel_parameters_read(OSTREL_PARAMETER_FOLDER, error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), std::string(OSTREL_PARAMETER_FOLDER) + ": is a directory, not a parameter file");
}

TEST(ParameterLoading, MessageIsCutToTheBufferAndTerminated) {
  const std::string text = "format = 2\n";
  char full[256];
  ASSERT_EQ(ostrel_parameters_parse(text.data(), text.size(), full, sizeof full), nullptr);
  const size_t length = std::strlen(full);
  // Size 1 has room for the terminator only, length loses the last character, length + 1 fits
  // exactly and length + 2 leaves one byte over.
  for (size_t size : {size_t{1}, size_t{2}, size_t{10}, length, length + 1, length + 2}) {
    // Four marker bytes lie past the size the call is told, so an overrun shows up without leaving
    // the vector.
    std::vector<char> error(size + 4, '#');
    EXPECT_EQ(ostrel_parameters_parse(text.data(), text.size(), error.data(), size), nullptr);
    const size_t kept = size - 1 < length ? size - 1 : length;
    EXPECT_EQ(std::string(error.data()), std::string(full, kept)) << "buffer of " << size;
    // Everything after the terminator must still be '#', spare bytes inside the buffer included.
    // With size length + 2 that is 5 bytes, the spare one and the four markers, so padding with
    // zeros would fail too.
    EXPECT_EQ(std::string(error.begin() + static_cast<std::ptrdiff_t>(kept + 1), error.end()),
              std::string(error.size() - kept - 1, '#'))
        << "buffer of " << size << ": written beyond the message";
  }
  // With size 0 not even a terminator may be written; below, a null buffer must be left alone
  // although its stated size is 100.
  char untouched = '#';
  EXPECT_EQ(ostrel_parameters_parse(text.data(), text.size(), &untouched, 0), nullptr);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(ostrel_parameters_parse(text.data(), text.size(), nullptr, 100), nullptr);
}

TEST(ParameterLoading, MessageIsCutBeforeAPartialCharacter) {
  // the key's two-byte character straddles the cut
  const std::string text = "format = 1\n\"\xC3\xA9\" = 1\n";
  char full[256];
  ASSERT_EQ(ostrel_parameters_parse(text.data(), text.size(), full, sizeof full), nullptr);
  const std::string message(full);
  const size_t at = message.find("\xC3\xA9");
  ASSERT_NE(at, std::string::npos) << message;
  char error[256];
  // A buffer of at + 2 bytes holds at + 1 characters and the terminator, so a plain cut would keep
  // 0xC3 without 0xA9. The message must end before both.
  EXPECT_EQ(ostrel_parameters_parse(text.data(), text.size(), error, at + 2), nullptr);
  EXPECT_EQ(std::string(error), message.substr(0, at));
}

TEST(ParameterLoading, NullArguments) {
  char error[256];
  EXPECT_EQ(ostrel_parameters_read(nullptr, error, sizeof error), nullptr);
  EXPECT_STREQ(error, "path: NULL instead of a file name");
  EXPECT_EQ(ostrel_parameters_parse(nullptr, 5, error, sizeof error), nullptr);
  EXPECT_STREQ(error, "text: NULL with a length other than 0");
  // Length 0 makes a null text acceptable, so the refusal comes from the reader, which misses the
  // format key, and not from the argument check.
  EXPECT_EQ(ostrel_parameters_parse(nullptr, 0, error, sizeof error), nullptr);  // the empty text
  EXPECT_STREQ(error, "<memory>:1: format: missing (this reader reads format = 1)");
  ostrel_parameters_free(nullptr);
}

}  // namespace
