// What the page may do: its content security policy and the one origin that
// may call commands. The page is served from our own scheme, so "self" is
// that origin; the page reaches no network address and runs no inline
// script (React needs none; only inline styles are allowed, for the
// components that position themselves).
#pragma once

#include <string_view>

namespace kesto {

inline constexpr std::string_view kAppScheme = "kesto";
inline constexpr std::string_view kAppOrigin = "kesto://app";
inline constexpr std::string_view kStartUri = "kesto://app/index.html";

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "connect-src kesto://app; "
    "img-src 'self' kesto: kesto://app data:; "
    "style-src 'self' 'unsafe-inline'; "
    "script-src 'self'; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'self'";

// True for a page address of our own origin (the only pages whose calls
// reach the command bridge).
inline bool is_app_uri(std::string_view uri) {
  return uri.size() > kAppOrigin.size() && uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
         uri[kAppOrigin.size()] == '/';
}

}  // namespace kesto
