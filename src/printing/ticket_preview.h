// A ticket as plain text, for the screen: one text line per ticket line,
// each cut to the paper's width, centred lines padded in front. Bold and
// double height do not show. Previews need neither printing on nor a queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/app_context.h"
#include "printing/ticket_layout.h"

namespace kesto {

std::string center_or_cut_line(const TicketLine& line, std::uint32_t width);
// The lines of layout_sale_ticket joined with "\n" (none after the last).
std::string render_ticket_preview_text(const TicketData& data, std::uint32_t width);

// The sale's ticket at the paper width of the settings.
std::string render_ticket_preview(const AppContext& app, std::int64_t sale_id);
// The sample ticket with these texts; `paper_mm` 58 gives 32 columns, any
// other value 48.
std::string render_sample_ticket(const AppContext& app, const std::optional<std::string>& header,
                                 const std::optional<std::string>& footer, std::int64_t paper_mm);

}  // namespace kesto
