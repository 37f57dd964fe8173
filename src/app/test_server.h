// Test builds only: the program and kesto-call may be pointed at a loopback
// test server (--server https://127.0.0.1:PORT, --server-ca CA.pem) instead of
// the maker's server. A build without tests compiles none of this, so nothing
// at run time can point it elsewhere.
#pragma once

#include <string>

namespace kesto {

inline bool is_loopback_server_url(const std::string& url) {
  for (const std::string prefix : {"https://127.0.0.1:", "https://localhost:"}) {
    if (url.rfind(prefix, 0) != 0 || url.size() == prefix.size()) continue;
    return url.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  }
  return false;
}

}  // namespace kesto
