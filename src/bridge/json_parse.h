// Parsing a call's arguments. nlohmann keeps the last of two equal keys
// silently; the bridge must refuse a record that names a field twice, so the
// parse notes every object that repeats a key, by the object's identity in
// the parsed tree (its storage, which moving the tree does not move).
//
// Easy to get wrong: the page can send anything. The parse keeps no text per
// level (no JSON pointers), so its memory stays linear in the input, and it
// refuses nesting deeper than kMaxArgsDepth before the tree grows.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kesto {

// Deeper than any record the table reads (args, record, list, line: 4).
inline constexpr std::size_t kMaxArgsDepth = 64;

// Far more than the largest call the page makes (a sale of many lines is a
// few kilobytes); a longer text is refused before it is parsed, so a text of
// megabytes is neither stored as a name nor kept in memory several times
// over while the tree is built.
inline constexpr std::size_t kMaxArgsBytes = std::size_t{1024} * 1024;

struct ParsedArgs {
  Json value = Json::object();
  // An object of the tree -> the keys it repeats.
  std::map<const Json::object_t*, std::set<std::string>> duplicate_keys;
  // The call carried raw bytes instead of a JSON object.
  bool bytes_payload = false;

  ParsedArgs() = default;
  ParsedArgs(ParsedArgs&&) = default;
  ParsedArgs& operator=(ParsedArgs&&) = default;
  // A copy of the tree would not be the objects the duplicates name.
  ParsedArgs(const ParsedArgs&) = delete;
  ParsedArgs& operator=(const ParsedArgs&) = delete;

  // The keys `object` repeats, or null when it repeats none.
  const std::set<std::string>* repeated_in(const Json& object) const;
};

// Throws CommandError with the parser's message for text that is not JSON,
// a refusal for text longer than kMaxArgsBytes, and the argument error of the key concerned for
// nesting beyond kMaxArgsDepth or a number beyond the range of a double.
ParsedArgs parse_args(std::string_view json_text, std::string_view command = "");

}  // namespace kesto
