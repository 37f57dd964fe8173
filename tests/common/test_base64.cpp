/*
 * Checks base64_encode against the short RFC 4648 strings, then on raw high bytes and on a whole
 * page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base64.h"

namespace kesto {

TEST(Base64, EncodesRfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

TEST(Base64, EncodesHighBytesAndKeepsLengthRule) {
  const std::vector<std::uint8_t> high = {0xFF, 0xFE, 0x80};
  EXPECT_EQ(base64_encode(high), "//6A");
  // 4096 bytes make 1366 groups of three, the last one padded, and 1366 * 4 = 5464 characters.
  const std::vector<std::uint8_t> page(4096, 0xAB);
  EXPECT_EQ(base64_encode(page).size(), 5464u);
}

}  // namespace kesto
