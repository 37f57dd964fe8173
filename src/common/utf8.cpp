/*
 * Checks, repairs, decodes and encodes UTF-8. sequence_at judges one sequence for both
 * is_valid_utf8 and valid_utf8, so the check and the repair agree on what is malformed;
 * display_text builds on that repair. decode_utf8 has its own decoder, which replaces malformed
 * input byte by byte rather than by maximal part.
 */
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace kesto {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at `i` (0 when the byte at `i` starts none),
// and in `prefix` how many bytes form the longest beginning of one that is
// still possible (the maximal part replaced as one U+FFFD).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& prefix) {
  const auto b = static_cast<unsigned char>(s[i]);
  prefix = 1;
  if (b < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b == 0xE0) {
    // A second byte below 0xA0 would be an overlong form of a code point under U+0800.
    need = 2, lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 2;
  } else if (b == 0xED) {
    // 0xED followed by 0xA0 or more would encode a surrogate, U+D800 to U+DFFF.
    need = 2, hi = 0x9F;
  } else if (b == 0xF0) {
    // A second byte below 0x90 would be an overlong form of a code point under U+10000.
    need = 3, lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3;
  } else if (b == 0xF4) {
    // 0xF4 0x90 would already be past U+10FFFF, the last code point.
    need = 3, hi = 0x8F;
  } else {
    // Left over are continuation bytes, 0xC0 and 0xC1 (always overlong) and 0xF5 upwards; prefix
    // stays 1.
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return 0;
    // Counts the bytes accepted so far: for E2 82 41 the loop fails at 41 with prefix 2, so
    // valid_utf8 writes one U+FFFD for E2 82 and keeps the "A".
    prefix = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t prefix = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Plain ASCII eight bytes at a time: almost every text is that.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      // The mask picks the high bit of each of the eight bytes, so the machine's byte order does
      // not matter.
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= text.size()) break;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = sequence_at(text, i, prefix);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t prefix = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_at(text, i, prefix);
    if (n == 0) {
      out += kReplacement;
      // prefix is at least 1, so the loop always advances.
      i += prefix;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Lead byte: length and the smallest code point that length may carry
    // (anything below is an overlong form).
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (b >= 0xC2 && b <= 0xDF)
      len = 2, cp = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
      len = 3, cp = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
      len = 4, cp = b & 0x07, min = 0x10000;
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<std::uint8_t>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The length and continuation checks let E0 80 80 through as code point 0; the minimum of
    // 0x800 refuses it here.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(0xFFFD);
      // Steps one byte even after a partial match, so E2 82 41 gives two U+FFFD and "A", where
      // valid_utf8 gives one.
      ++i;
    }
  }
  return out;
}

// Expects a valid code point, as surrogates and values past U+10FFFF are not checked for. U+00F1
// takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x31 give C3 B1.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

std::string display_text(std::string_view text, std::size_t max_bytes) {
  std::string out = valid_utf8(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // Working by byte cannot damage a longer character, whose bytes are all 0x80 or more.
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  if (out.size() > max_bytes) {
    // out[cut] is the first byte dropped. If it is a continuation byte the cut falls inside a
    // character, so it moves back to that character's lead byte.
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "…";
  }
  return out;
}

}  // namespace kesto
