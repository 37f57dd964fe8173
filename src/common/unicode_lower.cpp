/*
 * Lower-cases ASCII byte by byte and sends other text through ICU's UTF-16 string and back.
 */
#include "common/unicode_lower.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>

namespace kesto {

std::string unicode_lower(std::string_view text) {
  // Plain ASCII needs no tables (most names, and the common case fast).
  bool ascii = true;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // ICU takes the length as an int32_t; longer text gets only A-Z lowered, its other bytes kept.
  if (ascii || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the machine's language settings.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace kesto
