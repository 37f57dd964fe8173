// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks): picture
// data URLs and any other place where bytes must travel as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kesto {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

}  // namespace kesto
