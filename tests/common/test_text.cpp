#include <gtest/gtest.h>

#include "common/text.h"

namespace kesto {

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n Tienda \r\n", "Tienda"},
      {"\u00a0Abarrotes\u3000", "Abarrotes"},       // no-break and ideographic spaces
      {"\u2003 La  Esquina \u202f", "La  Esquina"},  // inner blanks stay
      {"\u200bcero", "\u200bcero"},                  // zero-width space is not white space
      {"ñandú ", "ñandú"},
      {" \xff ", "\xff"},                            // malformed bytes stop trimming, no crash
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim(in), out) << in;
}

}  // namespace kesto
