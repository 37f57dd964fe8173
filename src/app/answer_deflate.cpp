#include "app/answer_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace kesto {

namespace {

// Below this a piece is not worth a thread of its own; a busy day's 5 MB
// took 35-40 ms to deflate on one.
constexpr std::size_t kPieceMin = std::size_t{512} * 1024;
constexpr std::size_t kPiecesMax = 4;

struct Piece {
  std::string_view text;
  bool last = false;
  std::string out;
  uLong adler = 0;
  bool ok = false;
};

// One piece as raw deflate, without the others' history. A piece before the
// last ends with a sync flush: on a byte boundary and not marked final, so
// the next piece's blocks may follow it directly.
void deflate_piece(Piece& piece) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  // The bound is for a finished stream; a sync flush adds a few bytes more.
  piece.out.resize(deflateBound(&z, piece.text.size()) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.text.data()));
  z.avail_in = static_cast<uInt>(piece.text.size());
  z.next_out = reinterpret_cast<Bytef*>(piece.out.data());
  z.avail_out = static_cast<uInt>(piece.out.size());
  const int rc = deflate(&z, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
  piece.ok = z.avail_in == 0 && (piece.last ? rc == Z_STREAM_END : rc == Z_OK);
  piece.out.resize(piece.out.size() - z.avail_out);
  deflateEnd(&z);
  piece.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(piece.text.data()),
                        static_cast<uInt>(piece.text.size()));
}

}  // namespace

std::optional<std::string> deflate_answer_text(std::string_view text) {
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t count =
      std::clamp<std::size_t>(text.size() / kPieceMin, 1, std::min(kPiecesMax, cores));
  std::vector<Piece> pieces(count);
  const std::size_t step = text.size() / count;
  for (std::size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    pieces[i].text = text.substr(i * step, last ? std::string_view::npos : step);
    pieces[i].last = last;
  }

  // The first piece here, the others each on a thread of its own; one that
  // cannot have a thread is done here too.
  std::vector<std::thread> helpers;
  std::vector<Piece*> here{&pieces[0]};
  for (std::size_t i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(deflate_piece, std::ref(pieces[i]));
    } catch (const std::system_error&) {
      here.push_back(&pieces[i]);
    }
  }
  for (Piece* piece : here) deflate_piece(*piece);
  for (std::thread& helper : helpers) helper.join();

  std::size_t size = 2 + 4;
  for (const Piece& piece : pieces) {
    if (!piece.ok) return std::nullopt;
    size += piece.out.size();
  }
  // zlib's header (deflate with a 32 KiB window, fastest level, no
  // dictionary: the pair is a multiple of 31), the pieces, and the whole
  // text's checksum, most significant byte first.
  std::string stream;
  stream.reserve(size);
  stream += '\x78';
  stream += '\x01';
  uLong adler = pieces[0].adler;
  stream += pieces[0].out;
  for (std::size_t i = 1; i < count; ++i) {
    stream += pieces[i].out;
    adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].text.size()));
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    stream += static_cast<char>((adler >> shift) & 0xffU);
  return stream;
}

}  // namespace kesto
