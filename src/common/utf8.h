// UTF-8. Texts from outside (server replies, a hand-edited database, an old
// import) are not guaranteed to be valid UTF-8, and every place that hands
// text on (JSON, a workbook, a printer) must cope with that without failing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesto {

bool is_valid_utf8(std::string_view text);

// The text made valid: every maximal part that cannot begin a sequence
// becomes one U+FFFD (the usual practice), so nothing is refused and the
// result is the same every time.
std::string valid_utf8(std::string_view text);

// The code points of a text; every byte of a malformed, overlong or
// surrogate sequence becomes U+FFFD instead of failing.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

// A text from outside shown to the shop (a server's error message): valid
// UTF-8, control characters turned into blanks, and at most `max_bytes`
// bytes (cut at a character's start, "…" marking the cut), so that a
// hostile reply can fill neither a toast nor a setting with megabytes.
std::string display_text(std::string_view text, std::size_t max_bytes = 500);

}  // namespace kesto
