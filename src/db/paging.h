// Paged lists: a page of rows plus the number of rows of every page. Rows
// are taken with LIMIT per_page OFFSET (page - 1) * per_page, where SQLite
// reads a negative limit as "no limit" and a negative offset as 0; the page
// and per_page values are echoed as asked.
//
// Easy to get wrong: (page - 1) * per_page overflows 64 bits for extreme
// arguments, which is undefined behaviour in C++. The offset saturates at the
// ends of the range instead, which gives SQLite the same meaning as the exact
// value would (an offset past every row, or no offset at all).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace kesto {

template <class T>
struct Page {
  std::vector<T> items;
  std::int64_t total = 0;
  std::int64_t page = 0;
  std::int64_t per_page = 0;
};

inline std::int64_t page_offset(std::int64_t page, std::int64_t per_page) {
  const __int128 exact = (static_cast<__int128>(page) - 1) * per_page;
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (exact < lo) return lo;
  if (exact > hi) return hi;
  return static_cast<std::int64_t>(exact);
}

}  // namespace kesto
