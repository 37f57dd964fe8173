/*
 * Repairs the text before blanking and cutting, so the cut can count on whole characters.
 */
#include "sync/utf8_text.h"

#include "common/utf8.h"

namespace kesto {

std::string server_display_text(std::string_view text, std::size_t max_bytes) {
  std::string out = valid_utf8(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  if (out.size() > max_bytes) {
    // With a two-byte character at bytes 499 and 500, a limit of 500 steps back to 499.
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "…";
  }
  return out;
}

}  // namespace kesto
