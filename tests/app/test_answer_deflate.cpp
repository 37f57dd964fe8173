#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/answer_deflate.h"

namespace kesto {
namespace {

// What the page does with each part: one zlib stream, checksum and all.
std::string inflated(const std::string& deflated, std::size_t size) {
  std::string out(size + 1, '\0');  // one spare byte: a longer result fails
  uLongf length = out.size();
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(deflated.data()), deflated.size());
  if (rc != Z_OK) return "zlib error " + std::to_string(rc);
  out.resize(length);
  return out;
}

// A list as the program writes one, that does not repeat exactly (so every
// part has work), with names that hold what a cut must not be fooled by:
// commas, brackets, braces and escaped quotes.
std::string list_like(std::size_t size) {
  std::string text = "[";
  for (int i = 0; text.size() < size; ++i)
    text += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i * 7919 % 100003) +
            ",\"item_name\":\"Línea " + std::to_string(i) +
            ", [caja] {6} \\\"pza\\\",\\\\\",\"lines\":[1,2],\"total\":" + std::to_string(i % 997) +
            ".5}";
  return text + "]";
}

// Each part deflated, as the window sends it.
std::vector<std::string> deflated_parts(const std::string& text) {
  std::vector<std::string> parts;
  for (const AnswerPart& part : cut_answer(text)) {
    const std::optional<std::string> deflated = deflate_answer_part(part);
    EXPECT_TRUE(deflated.has_value());
    parts.push_back(deflated.value_or(""));
  }
  return parts;
}

// The parts' lists end to end, as the page joins them: each part is a list
// of its own, so the brackets where two meet go and a comma comes back.
std::string joined(const std::vector<std::string>& deflated, std::size_t size) {
  std::string text;
  for (const std::string& part : deflated) {
    const std::string list = inflated(part, size);
    EXPECT_EQ(list.front(), '[');
    EXPECT_EQ(list.back(), ']');
    if (text.empty()) {
      text = list;
    } else {
      text.back() = ',';
      text += list.substr(1);
    }
  }
  return text;
}

TEST(AnswerDeflate, ALongListComesInListsThatJoinToIt) {
  const std::size_t most = std::min(4U, std::max(1U, std::thread::hardware_concurrency()));
  // One part; as many as there are threads; three, from a length between.
  for (const auto& [size, parts] :
       {std::pair{std::size_t{70'000}, std::size_t{1}}, std::pair{std::size_t{2} << 20, most},
        std::pair{(std::size_t{3} << 19) + 12'345, std::min<std::size_t>(3, most)}}) {
    const std::string text = list_like(size);
    const std::vector<std::string> deflated = deflated_parts(text);
    EXPECT_EQ(deflated.size(), parts) << size;
    std::size_t deflated_size = 0;
    for (const std::string& part : deflated) deflated_size += part.size();
    EXPECT_LT(deflated_size, text.size() / 3) << size;
    EXPECT_EQ(joined(deflated, text.size()), text) << size;
  }
}

TEST(AnswerDeflate, WhatIsNotAListOfManyIsOnePart) {
  // A long object; a long list of one element (nowhere to cut).
  const std::string list = list_like(std::size_t{2} << 20);
  for (const std::string& text :
       {"{\"sales\":" + list + "}", "[\"" + std::string(std::size_t{2} << 20, 'x') + "\"]"}) {
    const std::vector<std::string> deflated = deflated_parts(text);
    ASSERT_EQ(deflated.size(), 1U);
    EXPECT_EQ(inflated(deflated.front(), text.size()), text);
  }
}

TEST(AnswerDeflate, CutsFallBetweenTheListsOwnElements) {
  // Commas inside strings (after an escaped quote, and after an escaped
  // backslash that ends one) and inside elements are passed over.
  const std::string text = R"([{"a":"x,y","b":[1,2]},"q\",","z\\",3,[4,5],6])";
  const std::vector<std::size_t> own{text.find(R"(,"q)"), text.find(R"(,"z)"), text.find(",3"),
                                     text.find(",[4"), text.find(",6")};
  EXPECT_EQ(answer_cuts(text, 40), own);
  // Each cut is the first of the list's own commas at or past its share of
  // the text from the last cut.
  EXPECT_EQ(answer_cuts(text, 2), std::vector<std::size_t>{own[1]});
  EXPECT_EQ(answer_cuts(text, 3), (std::vector<std::size_t>{own[0], own[3]}));
  EXPECT_EQ(answer_cuts(text, 4), (std::vector<std::size_t>{own[0], own[2]}));
  EXPECT_TRUE(answer_cuts(R"({"a":[1,2,3]})", 2).empty());
  EXPECT_TRUE(answer_cuts("[1,2,3]", 1).empty());
}

}  // namespace
}  // namespace kesto
