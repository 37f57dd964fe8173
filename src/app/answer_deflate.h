// A long answer's JSON text deflated for the page (see window_gtk.cpp: it
// travels to the page by address, and the page inflates it itself).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

// One part of an answer's text: a slice, and the brackets that make a slice
// of a list a list of its own (none around a whole text).
struct AnswerPart {
  std::string_view open;
  std::string_view text;
  std::string_view close;
};

// `text` as the parts it travels in. A long list (a JSON array, as the long
// answers are) is cut between its elements into up to four consecutive
// lists of about equal length, as many as this machine has threads for,
// which the window deflates and the page inflates side by side, the page
// reading each as it comes; the lists end to end are the answer's. Anything
// else, or a short text, is one part. The parts view `text`.
std::vector<AnswerPart> cut_answer(std::string_view text);

// Where a JSON array's text is cut into `count` lists of about equal
// length: the offsets of the commas between top-level elements chosen, in
// order (fewer when it has fewer elements). Empty for a text that is not an
// array. The text is the program's own JSON writer's, so well formed.
std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count);

// One part deflated in zlib's format at its fastest level (about a tenth of
// the size for our JSON). Nothing when zlib fails (it does not, short of
// memory).
std::optional<std::string> deflate_answer_part(const AnswerPart& part);

}  // namespace kesto
