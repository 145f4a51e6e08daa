// The message written to the host's buffer: prefixed, null-terminated, cut to
// record 49's size without splitting a UTF-8 character, nothing written past
// the buffer and nothing at all for a size record that is no size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "message.hpp"

namespace {

struct CutCase {
  const char *name;
  float capacity;
  std::string text;
  std::string expected;  // what the buffer holds up to its null
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

class DisconMessage : public ::testing::TestWithParam<CutCase> {};

constexpr std::size_t kBuffer = 96;

TEST_P(DisconMessage, FitsTheBuffer) {
  const CutCase &c = GetParam();
  std::vector<char> buffer(kBuffer, '#');
  ostrel::discon::write_message(buffer.data(), c.capacity, c.text);
  const std::string held(buffer.data());
  EXPECT_EQ(held, c.expected);
  EXPECT_LE(held.size() + 1, static_cast<std::size_t>(c.capacity));
  for (std::size_t i = held.size() + 1; i < kBuffer; ++i) {
    ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
  }
}

const CutCase kCuts[] = {
    {"fits", 64.0f, "wrong period", "Ostrel: wrong period"},
    {"exact_fit", 21.0f, "wrong period", "Ostrel: wrong period"},
    {"one_short", 20.0f, "wrong period", "Ostrel: wrong perio"},
    {"inside_the_prefix", 4.0f, "wrong period", "Ost"},
    {"null_only", 1.0f, "wrong period", ""},
    {"success_is_empty", 64.0f, "", ""},
    {"fraction_of_a_byte_more", 21.9f, "wrong period", "Ostrel: wrong period"},
    // "Ostrel: é" is 10 bytes: a 10-byte buffer holds 9 and must not keep half the é
    {"utf8_not_split", 10.0f, "\xc3\xa9", "Ostrel: "},
    {"utf8_whole", 11.0f, "\xc3\xa9", "Ostrel: \xc3\xa9"},
    // nothing invisible reaches the host raw
    {"byte_order_mark_named", 64.0f, "'\xEF\xBB\xBF" "1.0'", "Ostrel: '<U+FEFF>1.0'"},
    {"tab_and_carriage_return_named", 64.0f, "'a\tb\r'", "Ostrel: 'a<TAB>b<CR>'"},
    {"control_byte_named", 64.0f, "x\x01y\x7f", "Ostrel: x<0x01>y<0x7F>"},
    {"no_utf8_named", 64.0f, "\xff\xc3", "Ostrel: <0xFF><0xC3>"},
    {"zero_width_and_no_break_spaces_named", 64.0f, "a\xE2\x80\x8B" "b\xC2\xA0", "Ostrel: a<U+200B>b<U+00A0>"},
    {"printable_utf8_kept", 64.0f, "\xE2\x82\xAC \xC3\xBC", "Ostrel: \xE2\x82\xAC \xC3\xBC"},
};

INSTANTIATE_TEST_SUITE_P(Cuts, DisconMessage, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase> &p) { return std::string(p.param.name); });

TEST(DisconMessageNoSize, WritesNothing) {
  for (const float capacity : {0.0f, 0.5f, -8.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 1.0e30f}) {
    std::vector<char> buffer(kBuffer, '#');
    ostrel::discon::write_message(buffer.data(), capacity, "wrong period");
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(kBuffer, '#')) << "capacity " << capacity;
  }
  ostrel::discon::write_message(nullptr, 64.0f, "no buffer at all");  // must not crash
}

}  // namespace
