// Lower-casing by Unicode's full rules (ICU, the root locale): "Ñ" becomes
// "ñ", a final capital sigma the final small one, and a character whose
// lower case is two characters ("İ") becomes both. Used where two spellings
// of one name must meet, not for display.
#pragma once

#include <string>
#include <string_view>

namespace kesto {

// UTF-8 in and out; a byte that is not UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace kesto
