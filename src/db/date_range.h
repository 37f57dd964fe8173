// Conditions on a stored local time (`created_at`, "yyyy-mm-dd hh:mm:ss")
// against date texts, both ends inclusive, written so the column's index
// serves them.
//
// date(col) >= d and date(col) <= d alone make SQLite scan every row. Each
// condition here keeps its date() test, which decides the result, and adds a
// plain range on the column that every row passing the date() test also
// passes, so the index narrows the scan without changing what matches:
//   - date(col) >= d implies col >= d, because col starts with date(col);
//   - date(col) <= d implies col < substr(d, 1, 10) || '~': either the two
//     differ within the first ten characters, or col starts with those ten
//     and what follows (' ' or 'T' and the time) sorts before '~'.
// Both hold for any text d (a time such as '2026-03-05 23:59:59' included)
// and for every time the database writes, which always starts with its date.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kesto {

inline std::string date_from_condition(std::string_view column, std::string_view param) {
  return fmt::format("(date({0}) >= {1} AND {0} >= {1})", column, param);
}

inline std::string date_to_condition(std::string_view column, std::string_view param) {
  return fmt::format("(date({0}) <= {1} AND {0} < (substr({1}, 1, 10) || '~'))", column, param);
}

// date(col) = d, for one day.
inline std::string date_equals_condition(std::string_view column, std::string_view param) {
  return fmt::format("(date({0}) = {1} AND {0} >= {1} AND {0} < (substr({1}, 1, 10) || '~'))",
                     column, param);
}

}  // namespace kesto
