/*
 * Turns a request to print into bytes on the chosen queue. chosen_printer opens the work with the
 * settings, the queue and the line width, and throws CommandError when printing is off or no queue
 * is chosen; the functions below then build a ticket or take the drawer kick and hand it to
 * send_raw_to_printer. print_last_ticket only finds a sale and passes it on to print_sale_ticket.
 */
#include "printing/print_commands.h"

#include "common/error.h"
#include "common/text.h"
#include "db/connection.h"
#include "db/sales.h"
#include "printing/escpos.h"
#include "printing/spooler.h"
#include "printing/ticket_documents.h"

namespace kesto {

namespace {

struct Printer {
  AppSettings settings;
  std::string queue;
  std::uint32_t width;
};

// The opening every print shares: settings, then the two refusals.
Printer chosen_printer(const AppContext& app) {
  Printer p{read_settings(app), {}, 0};
  p.queue = ticket_printer_name(p.settings);
  p.width = line_width_for_paper(p.settings.printer_width);
  return p;
}

}  // namespace

AppSettings read_settings(const AppContext& app) {
  Db db = open_db(app);
  return get_settings(db);
}

std::string ticket_printer_name(const AppSettings& settings) {
  if (!settings.printer_enabled) throw CommandError(kPrintingOff);
  // The trim serves only this test: a name of spaces counts as none, but an accepted name is
  // returned as stored.
  if (!settings.printer_name || trim_view(*settings.printer_name).empty())
    throw CommandError(kNoPrinterChosen);
  return *settings.printer_name;
}

int clamp_ticket_copies(std::int64_t copies) {
  // The limits are tested on the 64-bit value, so the cast below only meets 2 to 5 and loses
  // nothing.
  if (copies < 2) return 1;
  if (copies > 5) return 5;
  return static_cast<int>(copies);
}

void print_sale_ticket(const AppContext& app, std::int64_t sale_id,
                       std::optional<std::int64_t> copies) {
  const Printer p = chosen_printer(app);
  const TicketData data = build_sale_ticket(app, sale_id, p.settings);
  const std::string ticket = encode_ticket(data, p.width);
  // The setting passes through the clamp too, since sale_ticket_job repeats the ticket as often as
  // told.
  const int n = clamp_ticket_copies(copies.value_or(p.settings.printer_copies));
  send_raw_to_printer(p.queue, sale_ticket_job(ticket, n, p.settings.printer_open_drawer));
}

void print_last_ticket(const AppContext& app) {
  const std::optional<std::int64_t> last = last_sale_id(app);
  if (!last) throw CommandError(kNoSalesYet);
  print_sale_ticket(app, *last, std::nullopt);
}

void print_test_ticket(const AppContext& app) {
  const Printer p = chosen_printer(app);
  const TicketData sample =
      sample_ticket_data(app, p.settings.printer_header, p.settings.printer_footer);
  send_raw_to_printer(p.queue, encode_ticket(sample, p.width));
}

void print_cash_session_ticket(const AppContext& app, std::int64_t session_id) {
  const Printer p = chosen_printer(app);
  const CashSessionTicket ticket = build_cash_session_ticket(app, session_id, p.settings);
  send_raw_to_printer(p.queue, layout_cash_session_ticket(ticket, p.width));
}

void open_cash_drawer(const AppContext& app) {
  const Printer p = chosen_printer(app);
  send_raw_to_printer(p.queue, kDrawerKick);
}

}  // namespace kesto
