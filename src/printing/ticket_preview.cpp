/*
 * Shows a ticket as text by running the same layout as the printed sale ticket and then fitting
 * each line to the paper's columns. The two entry points differ only in where the data and the
 * width come from, a stored sale with the saved settings or the sample with the caller's values,
 * and both end in render_ticket_preview_text.
 */
#include "printing/ticket_preview.h"

#include "common/text.h"
#include "common/utf8.h"
#include "printing/print_commands.h"
#include "printing/ticket_documents.h"

namespace kesto {

std::string center_or_cut_line(const TicketLine& line, std::uint32_t width) {
  std::u32string text = decode_utf8(line.text);
  // Cutting comes first so that the subtraction below cannot go under zero.
  if (text.size() > width) text.resize(width);
  // 21 characters on 32 columns get (32 - 21) / 2 = 5 spaces in front; none are added behind.
  if (line.align == 1) text.insert(0, (width - text.size()) / 2, U' ');
  return encode_utf8(text);
}

std::string render_ticket_preview_text(const TicketData& data, std::uint32_t width) {
  std::string out;
  bool first = true;
  for (const TicketLine& line : layout_sale_ticket(data, width)) {
    if (!first) out.push_back('\n');
    out += center_or_cut_line(line, width);
    first = false;
  }
  return out;
}

std::string render_ticket_preview(const AppContext& app, std::int64_t sale_id) {
  const AppSettings settings = read_settings(app);
  const TicketData data = build_sale_ticket(app, sale_id, settings);
  return render_ticket_preview_text(data, line_width_for_paper(settings.printer_width));
}

std::string render_sample_ticket(const AppContext& app, const std::optional<std::string>& header,
                                 const std::optional<std::string>& footer, std::int64_t paper_mm) {
  const TicketData data = sample_ticket_data(app, header, footer);
  return render_ticket_preview_text(data, line_width_for_paper(paper_mm));
}

}  // namespace kesto
