#include "app/answer_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <system_error>
#include <thread>

namespace kesto {

namespace {

// Below this a part is not worth a thread of its own (on either side): a
// busy day's 5 MB took 35-40 ms to deflate on one, and 55-75 ms to inflate
// in the page.
constexpr std::size_t kPartMin = std::size_t{512} * 1024;
constexpr std::size_t kPartsMax = 4;

// One part: the brackets that make its slice of the list a list of its own
// (none for a whole text), around the slice.
struct Part {
  std::string_view open;
  std::string_view text;
  std::string_view close;
  std::string out;
  bool ok = false;
};

void deflate_part(Part& part) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t size = part.open.size() + part.text.size() + part.close.size();
  part.out.resize(deflateBound(&z, size) + 16);
  z.next_out = reinterpret_cast<Bytef*>(part.out.data());
  z.avail_out = static_cast<uInt>(part.out.size());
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
  part.ok = ok;
  part.out.resize(part.out.size() - z.avail_out);
  deflateEnd(&z);
}

}  // namespace

std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count) {
  std::vector<std::size_t> cuts;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '[' || count < 2) return cuts;
  // One pass over the text, keeping the depth and whether a string is open;
  // a comma at the list's own depth is a place to cut. The first such comma
  // at or past each target is taken.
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

std::optional<std::vector<std::string>> deflate_answer_parts(std::string_view text) {
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t wanted =
      std::clamp<std::size_t>(text.size() / kPartMin, 1, std::min(kPartsMax, cores));
  const std::vector<std::size_t> cuts = answer_cuts(text, wanted);
  // Each cut's comma goes: the part before it closes its list, the part
  // after it opens one.
  std::vector<Part> parts(cuts.size() + 1);
  std::size_t from = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
    parts[i].open = i > 0 ? "[" : "";
    parts[i].text = text.substr(from, to - from);
    parts[i].close = i < cuts.size() ? "]" : "";
    from = to + 1;
  }

  // The first part here, the others each on a thread of its own; one that
  // cannot have a thread is done here too.
  std::vector<std::thread> helpers;
  std::vector<Part*> here{&parts[0]};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    try {
      helpers.emplace_back(deflate_part, std::ref(parts[i]));
    } catch (const std::system_error&) {
      here.push_back(&parts[i]);
    }
  }
  for (Part* part : here) deflate_part(*part);
  for (std::thread& helper : helpers) helper.join();

  std::vector<std::string> deflated;
  deflated.reserve(parts.size());
  for (Part& part : parts) {
    if (!part.ok) return std::nullopt;
    deflated.push_back(std::move(part.out));
  }
  return deflated;
}

}  // namespace kesto
