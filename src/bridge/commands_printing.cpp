// Commands of ticket printing. All are ordinary: a print holds the window's
// thread until the scheduler has taken the job, which the spooler bounds to
// a few seconds.
#include "bridge/command_table.h"
#include "printing/print_commands.h"
#include "printing/spooler.h"
#include "printing/ticket_preview.h"

namespace kesto {

namespace {

constexpr Command kCommands[] = {
    {"print_sale_ticket", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto sale_id = a.i64("saleId");
       print_sale_ticket(app, sale_id, a.opt_i64("copies"));
       return unit();
     }},
    {"print_last_ticket", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       print_last_ticket(app);
       return unit();
     }},
    {"print_test_ticket", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       print_test_ticket(app);
       return unit();
     }},
    {"print_cash_session_ticket", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       print_cash_session_ticket(app, a.i64("sessionId"));
       return unit();
     }},
    {"open_cash_drawer", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       open_cash_drawer(app);
       return unit();
     }},
    {"list_printers", CommandMode::ordinary,
     [](const AppContext&, const Args&) { return Json(list_printers()); }},
    {"render_ticket_preview", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return Json(render_ticket_preview(app, a.i64("saleId")));
     }},
    {"render_sample_ticket", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto header = a.opt_text("header");
       const auto footer = a.opt_text("footer");
       return Json(render_sample_ticket(app, header, footer, a.i64("width")));
     }},
};

}  // namespace

std::span<const Command> printing_commands() {
  return kCommands;
}

}  // namespace kesto
