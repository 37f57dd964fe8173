#include <gtest/gtest.h>

#include "common/text.h"
#include "common/utf8.h"

namespace kesto {

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n Tienda \r\n", "Tienda"},
      {"\u00a0Abarrotes\u3000", "Abarrotes"},        // no-break and ideographic spaces
      {"\u2003 La  Esquina \u202f", "La  Esquina"},  // inner blanks stay
      {"\u200bcero", "\u200bcero"},                  // zero-width space is not white space
      {"ñandú ", "ñandú"},
      {" \xff ", "\xff"},  // malformed bytes stop trimming, no crash
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim(in), out) << in;
}

TEST(Utf8, BrokenBytesBecomeReplacementCharactersOneByOne) {
  const std::pair<std::string, std::u32string> cases[] = {
      {"", U""},
      {"ñandú €", U"ñandú €"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"a\xff"
       "b",
       U"a\uFFFD"
       "b"},
      {"\xc3", U"\uFFFD"},                                // cut short
      {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong "/"
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", U"\uFFFDx"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(decode_utf8(in), out) << in;
    EXPECT_EQ(decode_utf8(encode_utf8(out)), out);
  }
  EXPECT_EQ(encode_utf8(U"ñ\U0001F600"), "ñ\xf0\x9f\x98\x80");
}

}  // namespace kesto
