// Small text builders for expected outputs (ticket columns, long names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesto::testing {

inline std::string sp(std::size_t n) {
  return std::string(n, ' ');
}

inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace kesto::testing
