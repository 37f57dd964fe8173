// Text helpers. Trimming removes every character that Unicode classes as
// white space (not just ASCII blanks: a no-break space pasted from a web page
// must go too), and never touches the inner text.
#pragma once

#include <string>
#include <string_view>

namespace kesto {

std::string_view trim_view(std::string_view text);
inline std::string trim(std::string_view text) {
  return std::string(trim_view(text));
}

// Unicode's White_Space property (tabs, line breaks, no-break and
// ideographic spaces, ...).
bool is_white_space(char32_t c);

}  // namespace kesto
