// Text helpers. Trimming removes every character that Unicode classes as
// white space (not just ASCII blanks: a no-break space pasted from a web page
// must go too), and never touches the inner text.
#pragma once

#include <string>
#include <string_view>

namespace kesto {

std::string_view trim_view(std::string_view text);
inline std::string trim(std::string_view text) { return std::string(trim_view(text)); }

// Unicode's White_Space property (tabs, line breaks, no-break and
// ideographic spaces, ...).
bool is_white_space(char32_t c);

// The code points of UTF-8 text. Stored texts are not guaranteed to be valid
// UTF-8 (a hand-edited database, an old import): every byte of a malformed,
// overlong or surrogate sequence becomes U+FFFD instead of failing.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

}  // namespace kesto
