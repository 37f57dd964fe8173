// Laid-out ticket lines as the bytes a receipt printer understands: ESC/POS
// commands with the text in code page 850, one byte per character. The bytes
// go to the printer untouched (a raw print job); no driver reads them.
//
// Rules easy to break:
//   - Every character becomes exactly one byte; what code page 850 cannot
//     show, or what the table folds, is never written as several bytes.
//   - The style commands are written only when a line's style changes, and
//     the ending (style reset, feed, cut) is always the same 16 bytes.
//   - The encoder writes ASCII as it comes, control bytes included: keeping
//     them out of the text is the layout's job (printable_text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/ticket_layout.h"

namespace kesto {

// ESC p 0 25 250: pulse the drawer connector's pin 2 for 50 ms, wait 500 ms.
inline constexpr std::string_view kDrawerKick{"\x1b\x70\x00\x19\xfa", 5};

// The byte code page 850 gives a character, or '?' for none.
std::uint8_t pc850_byte(char32_t c);

std::string escpos_encode(const std::vector<TicketLine>& lines);
// escpos_encode of layout_sale_ticket.
std::string encode_ticket(const TicketData& data, std::uint32_t width);

// One print job of a sale: the encoded ticket once per copy, back to back,
// then the drawer kick when asked. `copies` is taken as given (1 to 5).
std::string sale_ticket_job(const std::string& ticket, int copies, bool open_drawer);

}  // namespace kesto
