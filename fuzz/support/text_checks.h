// Checks shared by the reply readers' targets: what a reader hands on to
// the screen must be text the screen can show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "support/fuzz_shop.h"

namespace kesto::fuzzing {

// Valid UTF-8, no control character, at most `max_bytes` bytes.
inline void check_display_text(std::string_view text, std::size_t max_bytes, std::string_view what,
                               std::string_view input) {
  if (!is_valid_utf8(text)) finding(std::string(what) + " is not UTF-8", input);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) finding(std::string(what) + " holds a control character", input);
  }
  if (text.size() > max_bytes)
    finding(std::string(what) + " is longer than " + std::to_string(max_bytes) + " bytes", input);
}

}  // namespace kesto::fuzzing
