// Parsing a call's arguments. nlohmann keeps the last of two equal keys
// silently; the bridge must refuse a record that names a field twice, so the
// parse notes every object that repeats a key, by its JSON pointer.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kesto {

struct ParsedArgs {
  Json value = Json::object();
  // JSON pointer of an object -> the keys it repeats.
  std::map<std::string, std::set<std::string>> duplicate_keys;
  // The call carried raw bytes instead of a JSON object.
  bool bytes_payload = false;
};

// Throws CommandError with the parser's message for text that is not JSON.
ParsedArgs parse_args(std::string_view json_text);

std::string json_pointer_child(const std::string& parent, std::string_view key);
std::string json_pointer_child(const std::string& parent, std::size_t index);

}  // namespace kesto
