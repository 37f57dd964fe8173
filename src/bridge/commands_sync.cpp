// Commands of the server exchange, with the writers of SyncResult, SyncState
// and ServerStatus. `sync_now` and `server_status` wait on the network, so
// they run on the worker pool.
#include "bridge/command_table.h"
#include "sync/server_status.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"

namespace kesto {

namespace {

Json sync_result_json(const SyncResult& r) {
  return Json{{"ok", r.ok},
              {"products", r.products},
              {"sales", r.sales},
              {"cash_sessions", r.cash_sessions},
              {"cash_movements", r.cash_movements},
              {"message", r.message}};
}

Json sync_state_json(const SyncState& s) {
  return Json{{"enabled", s.enabled},
              {"last_run_at", opt_json(s.last_run_at)},
              {"last_ok_at", opt_json(s.last_ok_at)},
              {"last_error", opt_json(s.last_error)},
              {"pending_sales", s.pending_sales},
              {"pending_sessions", s.pending_sessions},
              {"pending_movements", s.pending_movements},
              {"pending_products", s.pending_products}};
}

Json server_status_json(const ServerStatus& s) {
  return Json{{"ok", s.ok},         {"host", s.host},
              {"url", s.url},       {"latency_ms", s.latency_ms},
              {"detail", s.detail}, {"technical", s.technical},
              {"dev", s.dev}};
}

constexpr Command kCommands[] = {
    {"sync_now", CommandMode::async,
     [](const AppContext& app, const Args&) { return sync_result_json(run_sync(app)); }},
    {"get_sync_state", CommandMode::ordinary,
     [](const AppContext& app, const Args&) { return sync_state_json(get_sync_state(app)); }},
    {"server_status", CommandMode::async,
     [](const AppContext& app, const Args&) { return server_status_json(server_status(app)); }},
};

}  // namespace

std::span<const Command> sync_commands() {
  return kCommands;
}

}  // namespace kesto
