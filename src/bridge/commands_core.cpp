// Commands of the application core: the settings record and the shop
// profile.
#include "auth/owner_guard.h"
#include "bridge/command_table.h"
#include "bridge/wire_core.h"
#include "db/connection.h"

namespace kesto {

namespace {

// The page's first three reads (the settings, the shop profile and the open
// register) come at once as it starts: they run on the worker pool, each on
// its own connection, side by side instead of one after another on the
// window's thread.
constexpr Command kCoreCommands[] = {
    command("get_settings", CommandMode::async,
            [](const AppContext& app) {
              Db db = open_db(app);
              return get_settings(db);
            }),
    command(
        "update_settings", CommandMode::ordinary,
        [](const AppContext& app, const AppSettings& settings) {
          Db db = open_db(app);
          guard_settings_change(app, db, settings);
          update_settings(db, settings);
        },
        param<AppSettings>("settings")),
    command("get_store", CommandMode::async, [](const AppContext& app) { return get_store(app); }),
    command(
        "save_store", CommandMode::ordinary,
        [](const AppContext& app, const Store& store) { return save_store(app, store); },
        param<Store>("store")),
    command(
        "update_store", CommandMode::ordinary,
        [](const AppContext& app, const Store& store) { return update_store(app, store); },
        param<Store>("store")),
};

}  // namespace

std::span<const Command> core_commands() {
  return kCoreCommands;
}

}  // namespace kesto
