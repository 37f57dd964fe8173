// The printer's side of a ticket, checked byte by byte: the encoder's
// opening, then for each line only the three style commands it writes
// (alignment, emphasis, character size, each only when it changes), the
// line's characters one byte each, and a line feed; then the fixed ending.
// Whatever a product name holds, nothing else may reach the printer as a
// command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"
#include "printing/ticket_layout.h"
#include "support/fuzz_shop.h"

namespace kesto::fuzzing {

inline constexpr std::string_view kEscposStart{"\x1b\x40\x1b\x74\x02", 5};
inline constexpr std::string_view kEscposEnd{
    "\x1b\x45\x00\x1d\x21\x00\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00", 16};

// `text_may_hold_controls`: the lines came straight from the input (the
// encoder writes ASCII as it comes, keeping control characters out is the
// layout's job), so only the framing and the byte count are checked.
inline void check_escpos(std::string_view bytes, const std::vector<TicketLine>& lines,
                         bool text_may_hold_controls, std::string_view input) {
  if (!bytes.starts_with(kEscposStart))
    finding("the ticket does not start with ESC @, ESC t 2", input);
  if (!bytes.ends_with(kEscposEnd)) finding("the ticket does not end with the fixed ending", input);
  std::size_t at = kEscposStart.size();
  std::uint8_t align = 0, bold = 0, size = 0;
  const auto style = [&](std::uint8_t& current, std::uint8_t wanted, std::string_view command) {
    if (wanted == current) return;
    if (at + 2 >= bytes.size() || bytes.substr(at, 2) != command ||
        static_cast<std::uint8_t>(bytes[at + 2]) != wanted)
      finding(fmt::format("a style command expected at byte {}", at), input);
    at += 3;
    current = wanted;
  };
  for (const TicketLine& line : lines) {
    style(align, line.align, "\x1b\x61");
    style(bold, line.bold, "\x1b\x45");
    style(size, line.size, "\x1d\x21");
    const std::size_t chars = decode_utf8(line.text).size();
    if (at + chars + 1 > bytes.size()) finding("the ticket is shorter than its lines", input);
    for (std::size_t k = 0; k < chars; ++k) {
      const auto b = static_cast<unsigned char>(bytes[at + k]);
      if (!text_may_hold_controls && (b < 0x20 || b == 0x7F))
        finding(fmt::format("a control byte {:#04x} inside a line's text reaches the printer", b),
                input);
    }
    at += chars;
    if (bytes[at] != '\n') finding(fmt::format("no line feed after a line, at byte {}", at), input);
    ++at;
  }
  if (at + kEscposEnd.size() != bytes.size())
    finding("the ticket has bytes no line accounts for", input);
}

}  // namespace kesto::fuzzing
