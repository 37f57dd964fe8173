// Commands of the server exchange. `sync_now` and `server_status` wait on the
// network, so they run on the worker pool.
#include "bridge/command_table.h"
#include "bridge/wire_sync.h"

namespace kesto {

namespace {

constexpr Command kCommands[] = {
    command("sync_now", CommandMode::async, [](const AppContext& app) { return run_sync(app); }),
    command("get_sync_state", CommandMode::ordinary,
            [](const AppContext& app) { return get_sync_state(app); }),
    command("server_status", CommandMode::async,
            [](const AppContext& app) { return server_status(app); }),
};

}  // namespace

std::span<const Command> sync_commands() { return kCommands; }

}  // namespace kesto
