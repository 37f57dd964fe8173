// Commands of ticket printing. All are ordinary: a print holds the window's
// thread until the scheduler has taken the job, which the spooler bounds to
// a few seconds.
#include "bridge/command_table.h"
#include "printing/print_commands.h"
#include "printing/spooler.h"
#include "printing/ticket_preview.h"

namespace kesto {

namespace {

using std::int64_t;
using std::optional;
using std::string;

constexpr Command kCommands[] = {
    command(
        "print_sale_ticket", CommandMode::ordinary,
        [](const AppContext& app, int64_t sale_id, optional<int64_t> copies) {
          print_sale_ticket(app, sale_id, copies);
        },
        param<int64_t>("saleId"), param<optional<int64_t>>("copies")),
    command("print_last_ticket", CommandMode::ordinary,
            [](const AppContext& app) { print_last_ticket(app); }),
    command("print_test_ticket", CommandMode::ordinary,
            [](const AppContext& app) { print_test_ticket(app); }),
    command(
        "print_cash_session_ticket", CommandMode::ordinary,
        [](const AppContext& app, int64_t session_id) {
          print_cash_session_ticket(app, session_id);
        },
        param<int64_t>("sessionId")),
    command("open_cash_drawer", CommandMode::ordinary,
            [](const AppContext& app) { open_cash_drawer(app); }),
    command("list_printers", CommandMode::ordinary, [](const AppContext&) { return list_printers(); }),
    command(
        "render_ticket_preview", CommandMode::ordinary,
        [](const AppContext& app, int64_t sale_id) { return render_ticket_preview(app, sale_id); },
        param<int64_t>("saleId")),
    command(
        "render_sample_ticket", CommandMode::ordinary,
        [](const AppContext& app, optional<string> header, optional<string> footer, int64_t width) {
          return render_sample_ticket(app, header, footer, width);
        },
        param<optional<string>>("header"), param<optional<string>>("footer"),
        param<int64_t>("width")),
};

}  // namespace

std::span<const Command> printing_commands() { return kCommands; }

}  // namespace kesto
