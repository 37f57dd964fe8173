// Commands of the cash register: opening and closing a session, entries
// and withdrawals, the session summary and the past sessions.
#include "bridge/command_table.h"
#include "bridge/wire_cash.h"

namespace kesto {

namespace {

using namespace command_names;

constexpr Command kCashCommands[] = {
    // One of the page's first reads, run beside the others (see get_store).
    command("get_open_session", CommandMode::async,
            [](const AppContext& app) { return get_open_session(app); }),
    command(
        "open_cash_session", CommandMode::ordinary,
        [](const AppContext& app, const OpenSessionInput& input) {
          return open_cash_session(app, input);
        },
        param<OpenSessionInput>("input")),
    command(
        "close_cash_session", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, const CloseSessionInput& input) {
          return close_cash_session(app, id, input);
        },
        param<int64_t>("sessionId"), param<CloseSessionInput>("input")),
    command(
        "add_cash_movement", CommandMode::ordinary,
        [](const AppContext& app, const CashMovement& movement) {
          return add_cash_movement(app, movement);
        },
        param<CashMovement>("movement")),
    command(
        "get_session_summary", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_session_summary(app, id); },
        param<int64_t>("sessionId")),
    command(
        "list_cash_sessions", CommandMode::ordinary,
        [](const AppContext& app, int64_t page, int64_t per_page) {
          return list_cash_sessions(app, page, per_page);
        },
        param<int64_t>("page"), param<int64_t>("perPage")),
};

}  // namespace

std::span<const Command> cash_commands() {
  return kCashCommands;
}

}  // namespace kesto
