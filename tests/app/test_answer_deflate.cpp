#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "app/answer_deflate.h"

namespace kesto {
namespace {

// What the page does with the bytes: one zlib stream, checksum and all.
std::string inflated(const std::string& deflated, std::size_t size) {
  std::string out(size + 1, '\0');  // one spare byte: a longer result fails
  uLongf length = out.size();
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(deflated.data()), deflated.size());
  if (rc != Z_OK) return "zlib error " + std::to_string(rc);
  out.resize(length);
  return out;
}

// JSON-like text that does not repeat exactly, so every piece has work.
std::string answer_like(std::size_t size) {
  std::string text = "[";
  for (int i = 0; text.size() < size; ++i)
    text += "{\"id\":" + std::to_string(i * 7919 % 100003) + ",\"item_name\":\"Línea " +
            std::to_string(i) + "\",\"total\":" + std::to_string(i % 997) + ".5},";
  text.resize(size);
  return text;
}

TEST(AnswerDeflate, ShortAndLongTextsInflateToThemselvesAsOneStream) {
  // One piece; several pieces of equal length; several with a remainder.
  for (const std::size_t size :
       {std::size_t{70'000}, std::size_t{2} << 20, (std::size_t{3} << 19) + 12'345}) {
    const std::string text = answer_like(size);
    const std::optional<std::string> deflated = deflate_answer_text(text);
    ASSERT_TRUE(deflated.has_value()) << size;
    EXPECT_LT(deflated->size(), text.size() / 3) << size;
    EXPECT_EQ(inflated(*deflated, text.size()), text) << size;
  }
}

}  // namespace
}  // namespace kesto
