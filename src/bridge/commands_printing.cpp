// Commands of ticket printing. Whatever talks to the scheduler (the prints,
// the drawer, the printer list) is queued: it runs off the window's thread,
// one at a time in the order asked, so two tickets never mix and a
// scheduler that does not answer holds only the queue, each call for at
// most the spooler's time limit. The previews are ordinary. The printer
// set-up is asynchronous: a scan waits for the scheduler's device search,
// and either may wait for a person to type the administrator's password.
#include "bridge/command_table.h"
#include "bridge/wire_printing.h"
#include "printing/print_commands.h"
#include "printing/printer_setup_cups.h"
#include "printing/spooler.h"
#include "printing/ticket_preview.h"

namespace kesto {

namespace {

using namespace command_names;

constexpr Command kPrintingCommands[] = {
    command(
        "print_sale_ticket", CommandMode::queued,
        [](const AppContext& app, int64_t sale_id, optional<int64_t> copies) {
          print_sale_ticket(app, sale_id, copies);
        },
        param<int64_t>("saleId"), param<optional<int64_t>>("copies")),
    command("print_last_ticket", CommandMode::queued,
            [](const AppContext& app) { print_last_ticket(app); }),
    command("print_test_ticket", CommandMode::queued,
            [](const AppContext& app) { print_test_ticket(app); }),
    command(
        "print_cash_session_ticket", CommandMode::queued,
        [](const AppContext& app, int64_t session_id) {
          print_cash_session_ticket(app, session_id);
        },
        param<int64_t>("sessionId")),
    command("open_cash_drawer", CommandMode::queued,
            [](const AppContext& app) { open_cash_drawer(app); }),
    command("list_printers", CommandMode::queued,
            [](const AppContext&) { return list_printers(); }),
    command(
        "render_ticket_preview", CommandMode::ordinary,
        [](const AppContext& app, int64_t sale_id) { return render_ticket_preview(app, sale_id); },
        param<int64_t>("saleId")),
    command(
        "render_sample_ticket", CommandMode::ordinary,
        [](const AppContext& app, const optional<string>& header, const optional<string>& footer,
           int64_t width) { return render_sample_ticket(app, header, footer, width); },
        param<optional<string>>("header"), param<optional<string>>("footer"),
        param<int64_t>("width")),
    command("printer_setup_scan", CommandMode::async,
            [](const AppContext& app) { return printer_setup_scan(app); }),
    command(
        "printer_setup_create", CommandMode::async,
        [](const AppContext& app, const string& name, const string& port) {
          printer_setup_create(app, name, port);
        },
        param<string>("name"), param<string>("port")),
};

}  // namespace

std::span<const Command> printing_commands() {
  return kPrintingCommands;
}

}  // namespace kesto
