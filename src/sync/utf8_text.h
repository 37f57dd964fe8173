// Texts that come from outside (server replies) or that must travel as JSON
// (database texts in an upload) are made valid UTF-8 first: every byte
// sequence that is not UTF-8 becomes U+FFFD, one for each maximal invalid
// part, so nothing is refused and the result is the same every time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kesto {

// A text of the server shown to the shop (an error message): valid UTF-8,
// control characters turned into blanks, and at most `max_bytes` bytes (cut
// at a character's start, "…" marking the cut), so that a hostile reply can
// neither fill a toast nor a setting with megabytes.
std::string server_display_text(std::string_view text, std::size_t max_bytes = 500);

}  // namespace kesto
