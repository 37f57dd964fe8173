// A long answer's JSON text deflated for the page (see window_gtk.cpp: it
// travels to the page by address, and the page inflates it itself).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

// `text` deflated in zlib's format at its fastest level (about a tenth of
// the size for our JSON), as one part or several. A long list (a JSON array,
// as the long answers are) is cut between its elements into consecutive
// parts, each a list of its own, deflated each on a thread of its own; the
// page inflates them side by side and reads each as it comes, and the lists
// end to end are the answer's. Anything else, or a short text, is one part.
// Nothing when zlib fails (it does not, short of memory).
std::optional<std::vector<std::string>> deflate_answer_parts(std::string_view text);

// Where a JSON array's text is cut into `count` lists of about equal
// length: the offsets of the commas between top-level elements chosen, in
// order (fewer when it has fewer elements). Empty for a text that is not an
// array. The text is the program's own JSON writer's, so well formed.
std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count);

}  // namespace kesto
