#include "app/answer_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <thread>

namespace kesto {

namespace {

// Below this a part is not worth a thread of its own (on either side): a
// busy day's 5 MB took 35-40 ms to deflate on one, and 55-75 ms to inflate
// in the page.
constexpr std::size_t kPartMin = std::size_t{512} * 1024;
constexpr std::size_t kPartsMax = 4;

}  // namespace

std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count) {
  std::vector<std::size_t> cuts;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '[' || count < 2) return cuts;
  // One pass over the text, keeping the depth and whether a string is open;
  // a comma at the list's own depth is a place to cut. The first such comma
  // at or past each target is taken. (memchr over the strings was no
  // faster: most are short keys.)
  const std::size_t step = text.size() / count;
  std::size_t target = step;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = start; i < text.size() && cuts.size() + 1 < count; ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        if (depth == 1 && i >= target) {
          cuts.push_back(i);
          target = i + step;
        }
        break;
      default:
        break;
    }
  }
  return cuts;
}

std::vector<AnswerPart> cut_answer(std::string_view text) {
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t wanted =
      std::clamp<std::size_t>(text.size() / kPartMin, 1, std::min(kPartsMax, cores));
  const std::vector<std::size_t> cuts = answer_cuts(text, wanted);
  // Each cut's comma goes: the part before it closes its list, the part
  // after it opens one.
  std::vector<AnswerPart> parts(cuts.size() + 1);
  std::size_t from = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
    parts[i].open = i > 0 ? "[" : "";
    parts[i].text = text.substr(from, to - from);
    parts[i].close = i < cuts.size() ? "]" : "";
    from = to + 1;
  }
  return parts;
}

std::optional<std::string> deflate_answer_part(const AnswerPart& part) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::string out;
  out.resize(deflateBound(&z, part.open.size() + part.text.size() + part.close.size()) + 16);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The output has room for all: each call takes its whole input, and the
  // last ends the stream (an empty piece before it may answer Z_BUF_ERROR,
  // "nothing to do").
  const std::array<std::string_view, 3> pieces{part.open, part.text, part.close};
  bool ok = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
    z.avail_in = static_cast<uInt>(pieces[i].size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    ok = ok && z.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK || rc == Z_BUF_ERROR);
  }
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace kesto
