// A long answer's JSON text deflated for the page (see window_gtk.cpp: it
// travels to the page by address, and the page inflates it itself).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesto {

// `text` in zlib's format at its fastest level (about a tenth of the size
// for our JSON). A long text is deflated in pieces on several threads at
// once, and the result is still one ordinary zlib stream. Nothing when zlib
// fails (it does not, short of memory).
std::optional<std::string> deflate_answer_text(std::string_view text);

}  // namespace kesto
