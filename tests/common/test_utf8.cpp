#include <gtest/gtest.h>

#include "common/utf8.h"

namespace kesto {
namespace {

TEST(Utf8Text, InvalidPartsBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain ñ €", "plain ñ €"},
      {"\xff", r},
      {"a\xc3", "a" + r},                   // cut short at the end
      {"\xe2\x82z", r + "z"},               // a maximal part, then the next
      {"\xc0\xaf", r + r},                  // overlong: two bytes, two marks
      {"\xed\xa0\x80", r + r + r},          // a surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xf0\x9f\x98", r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valid_utf8(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Utf8Text, DisplayTextIsOneShortLine) {
  EXPECT_EQ(display_text("a\r\nb\tc\x7f"), "a  b c ");
  EXPECT_EQ(display_text(std::string(10, 'x'), 4), "xxxx…");
  // Never cut inside a character.
  EXPECT_EQ(display_text("ññ", 3), "ñ…");
  EXPECT_EQ(display_text("<b>hola</b>"), "<b>hola</b>");  // shown as text by the screen
}

}  // namespace
}  // namespace kesto
