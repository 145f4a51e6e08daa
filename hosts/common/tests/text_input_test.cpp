// Text input as people write it, and messages that show what is in it.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/bit_assertions.hpp"
#include "hosts/common/number_text.hpp"
#include "hosts/common/text_lines.hpp"
#include "hosts/common/visible_text.hpp"

namespace ostrel::host {
namespace {

// Also checks that number() equals the count of lines returned, so the final call that finds no
// more text must not advance it.
std::vector<std::string> all_lines(const std::string &text) {
  std::istringstream in(text);
  TextLines lines(in);
  std::vector<std::string> read;
  std::string line;
  while (lines.next(line)) read.push_back(line);
  EXPECT_EQ(lines.number(), read.size());
  return read;
}

TEST(TextLines, ByteOrderMarkAndLineEndsAreDropped) {
  using Lines = std::vector<std::string>;
  // A line end closes a line and opens no further one: the final "\n" yields no empty third entry.
  EXPECT_EQ(all_lines("a\nb\n"), (Lines{"a", "b"}));
  // The literal is split after \xBF because a hex escape takes every hex digit that follows, and
  // "a" is one.
  EXPECT_EQ(all_lines("\xEF\xBB\xBF" "a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(all_lines("a\nb"), (Lines{"a", "b"}));
  // Blank lines are kept as empty strings, so line numbers still match the file.
  EXPECT_EQ(all_lines("\r\n\n"), (Lines{"", ""}));
  // only a mark at the very start is one; elsewhere it is text
  EXPECT_EQ(all_lines("a\n\xEF\xBB\xBF" "b\n"), (Lines{"a", "\xEF\xBB\xBF" "b"}));
  // a lone CR ends a line, as in files from old Macs; CR LF is one line end
  EXPECT_EQ(all_lines("a\rb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(all_lines("a\rb\rc"), (Lines{"a", "b", "c"}));
  // The first CR ends "a"; the second pairs with the LF and ends an empty line, giving three lines
  // rather than four.
  EXPECT_EQ(all_lines("a\r\r\nb"), (Lines{"a", "", "b"}));
}

TEST(TextLines, CommentsAndSeparators) {
  EXPECT_TRUE(is_comment_line("# note"));
  EXPECT_TRUE(is_comment_line(" \t#"));
  // The mark counts only as the first character after leading blanks, so a "#" inside a field
  // stays data.
  EXPECT_FALSE(is_comment_line("1,#2"));
  EXPECT_FALSE(is_comment_line(""));
  EXPECT_EQ(separator_of("a,b"), ',');
  EXPECT_EQ(separator_of("a\tb"), '\t');
  // A comma wins over a tab when both occur, and it is also the answer when neither does.
  EXPECT_EQ(separator_of("a,\tb"), ',');
  EXPECT_EQ(separator_of("ab"), ',');
}

TEST(VisibleText, InvisibleCharactersAreNamed) {
  const struct {
    const char *text;
    const char *shown;
  } cases[] = {
      {"4.5", "\"4.5\""},
      {"a\tb", "\"a<TAB>b\""},
      {"a\r\n", "\"a<CR><LF>\""},
      {"\x01", "\"<0x01>\""},
      {"\x7F", "\"<0x7F>\""},
      {"say \"hi\"", "\"say \"hi\"\""},
      {"C:\\wind\\turbine.in", "\"C:\\wind\\turbine.in\""},  // backslashes read as they are
      {"\xC2\xA0" "1", "\"<U+00A0>1\""},          // no-break space
      {"\xEF\xBB\xBF" "x", "\"<U+FEFF>x\""},      // byte-order mark
      {"1\xE2\x80\x8B", "\"1<U+200B>\""},         // zero-width space
      {"\xE3\x80\x80", "\"<U+3000>\""},           // ideographic space
      {"\xC2\x85", "\"<U+0085>\""},               // C1 control
      {"m\xC2\xB3/s", "\"m\xC2\xB3/s\""},         // visible non-ASCII stays
      {"\xE2\x82\xAC", "\"\xE2\x82\xAC\""},       // so does a character of three bytes
      {"\xFF" "1", "\"<0xFF>1\""},                 // not UTF-8
      {"\xC3", "\"<0xC3>\""},                      // cut sequence
      {"\xC0\xAF", "\"<0xC0><0xAF>\""},             // overlong form
      {"\xED\xA0\x80", "\"<0xED><0xA0><0x80>\""},    // surrogate
  };
  for (const auto &c : cases) {
    EXPECT_EQ(visible(c.text), c.shown) << c.text;
    // visible_characters must give the same text without the enclosing quotes, so the first and
    // last characters are cut off: "4.5" in quotes has 5 characters and substr(1, 3) leaves 4.5.
    const std::string quoted = c.shown;
    EXPECT_EQ(visible_characters(c.text), quoted.substr(1, quoted.size() - 2)) << c.text;
  }
  // Kept out of the table because its const char * entries would end at the NUL; the explicit
  // length 3 keeps the byte and the "b" after it.
  EXPECT_EQ(visible(std::string("a\0b", 3)), "\"a<NUL>b\"");
  // a long value shows its start and its length, cut between characters
  EXPECT_EQ(visible(std::string(200, 'x')), "\"" + std::string(200, 'x') + "\"");
  // The first 120 bytes are kept, and the length in parentheses is that of the whole value.
  EXPECT_EQ(visible(std::string(100000000, '7')), "\"" + std::string(120, '7') + "...\" (100000000 bytes)");
  // The three-byte character starts at byte 120 and would straddle the cut, so it is dropped whole
  // and 119 bytes remain. The total is 119 + 3 + 300 = 422.
  EXPECT_EQ(visible(std::string(119, 'a') + "\xE2\x82\xAC" + std::string(300, 'b')),
            "\"" + std::string(119, 'a') + "...\" (422 bytes)");
  EXPECT_EQ(visible_characters(""), "");
}

TEST(NumberText, OneRuleForEveryHost) {
  // "+2.5" depends on parse_number skipping the plus itself, since from_chars rejects one.
  const struct {
    const char *text;
    double value;
  } good[] = {{"1000", 1000.0}, {"+2.5", 2.5}, {"-0", -0.0}, {".5", 0.5}, {"5.", 5.0}, {"1E-3", 0.001},
              {"inf", std::numeric_limits<double>::infinity()}, {"-Infinity", -std::numeric_limits<double>::infinity()}};
  for (const auto &c : good) {
    double value = 0.0;
    EXPECT_EQ(ostrel::host::parse_number(c.text, value), "") << c.text;
    // The bits are compared because == cannot tell -0.0 from 0.0.
    EXPECT_BITS(value, c.value);
    EXPECT_TRUE(ostrel::host::parse_double(c.text, value)) << c.text;
  }
  // A lone "+" is too short for the sign to be skipped, and "+-1" and "++1" keep theirs because
  // another sign follows. "0x10" and "1,5" parse as 0 and 1 but leave text over, which fails the
  // check that the whole text was used. Too small a value (1e-400) counts as out of range just as
  // too large a one does.
  const struct {
    const char *text;
    const char *fault;
  } bad[] = {{"", "\"\" is not a number"},           {"+", "\"+\" is not a number"},
             {"+-1", "\"+-1\" is not a number"},     {"++1", "\"++1\" is not a number"},
             {"0x10", "\"0x10\" is not a number"},   {"1,5", "\"1,5\" is not a number"},
             {" 1", "\" 1\" is not a number"},       {"1\xC2\xA0", "\"1<U+00A0>\" is not a number"},
             {"1e999", "\"1e999\" is out of the range of binary64"},
             {"1e-400", "\"1e-400\" is out of the range of binary64"}};
  for (const auto &c : bad) {
    double value = 0.0;
    EXPECT_EQ(ostrel::host::parse_number(c.text, value), c.fault) << c.text;
    EXPECT_FALSE(ostrel::host::parse_double(c.text, value)) << c.text;
  }
}

TEST(NumberText, TextsReadBackToTheSameBits) {
  // The list includes negative zero, the smallest subnormal and the largest finite binary64, where
  // a lost sign or digit would show.
  for (double v : {0.1, -0.0, 5e-324, 1.7976931348623157e308, 4.35, 22168576.083599873}) {
    double back = 0.0;
    // ASSERT stops the test here, since back means nothing after a failed parse.
    ASSERT_EQ(ostrel::host::parse_number(ostrel::host::seventeen_digits_text(v), back), "");
    EXPECT_BITS(back, v);
    ASSERT_EQ(ostrel::host::parse_number(ostrel::host::double_text(v), back), "");
    EXPECT_BITS(back, v);
  }
  EXPECT_EQ(ostrel::host::seventeen_digits_text(0.1), "0.10000000000000001");
  EXPECT_EQ(ostrel::host::double_text(0.1), "0.1");
  // The value must stay a float: widened to double, its shortest text would be
  // 0.009999999776482582.
  EXPECT_EQ(ostrel::host::float_text(0.01f), "0.01");
  // The sign of a NaN is dropped, so the text does not depend on how it was produced.
  EXPECT_EQ(ostrel::host::seventeen_digits_text(-std::numeric_limits<double>::quiet_NaN()), "nan");
  // Sign 0, biased exponent 1023 (3ff) and a zero fraction, with the most significant digit first.
  EXPECT_EQ(ostrel::host::bits_text(1.0), "3ff0000000000000");
}

}  // namespace
}  // namespace ostrel::host
