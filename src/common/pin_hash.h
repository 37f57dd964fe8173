// Salts and hashes of users' PINs. A stored PIN is the SHA-256 of the salt
// text followed directly by the PIN, as 64 lowercase hexadecimal digits; the
// salt is a random version-4 UUID written as 32 lowercase hexadecimal digits.
//
// Easy to get wrong: the salt's randomness comes from OpenSSL's generator or
// not at all. When the generator fails the PIN is not set; there is no
// weaker source to fall back on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesto {

// Fills `out` with `size` random bytes; false when it cannot.
using RandomBytesFn = bool (*)(unsigned char* out, std::size_t size);

bool system_random_bytes(unsigned char* out, std::size_t size);

// A fresh salt; throws CommandError when `random` fails.
std::string new_pin_salt(RandomBytesFn random = system_random_bytes);

// SHA-256 of salt then PIN, lowercase hexadecimal.
std::string hash_pin(std::string_view salt, std::string_view pin);

// True when some PIN made of `start` followed by one or more ASCII digits,
// at most `max_length` characters in all, hashes with `salt` to
// `stored_hash`. Used to find out whether a PIN being set would be the
// beginning of a stored one, which only its hash can tell. A stored hash
// that is not 64 hexadecimal digits matches nothing.
bool longer_pin_matches(std::string_view salt, std::string_view start, std::size_t max_length,
                        std::string_view stored_hash);

}  // namespace kesto
