// JSON text written straight from values, byte for byte as the JSON library
// writes the same values (keys in order, numbers in its own form, the
// same escapes), without building a tree of JSON values first. A day's sales
// as a tree cost tens of megabytes of small allocations and most of the
// command's time; the text is all the page needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesto {

// A JSON string, quoted. Text that is not valid UTF-8 throws the JSON
// library's own error, so the caller sees the same message either way.
void append_json_string(std::string& out, std::string_view text);
void append_json_number(std::string& out, double value);  // non-finite: null
void append_json_number(std::string& out, std::int64_t value);

}  // namespace kesto
