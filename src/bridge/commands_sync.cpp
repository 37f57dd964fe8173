// Commands of the server exchange. Every one that talks to the server waits
// on the network, so it runs on the worker pool.
#include "bridge/command_table.h"
#include "bridge/wire_sync.h"
#include "sync/suggestion_pictures.h"

namespace kesto {

namespace {

// Async rows run on the pool without the mutex that serialises ordinary commands, so they may
// overlap each other and ordinary ones: two sync_now calls can be in progress together, and the
// dispatcher does nothing to keep them apart. get_sync_state is the one ordinary row, answered on
// the caller's thread, so its body must not come to wait on the network.
constexpr Command kSyncCommands[] = {
    command("sync_now", CommandMode::async, [](const AppContext& app) { return run_sync(app); }),
    command("get_sync_state", CommandMode::ordinary,
            [](const AppContext& app) { return get_sync_state(app); }),
    command("server_status", CommandMode::async,
            [](const AppContext& app) { return server_status(app); }),
    command("restore_catalog", CommandMode::async,
            [](const AppContext& app) { return restore_catalog(app); }),
    command(
        "lookup_ean", CommandMode::async,
        [](const AppContext& app, const std::string& code, std::optional<std::uint32_t> limit) {
          // The limit goes on as an optional, leaving the case of no limit to lookup_ean.
          return lookup_ean(app, code, limit);
        },
        param<std::string>("code"), param<std::optional<std::uint32_t>>("limit")),
    command(
        "fetch_suggestion_image", CommandMode::async,
        [](const AppContext& app, const std::string& url) {
          return fetch_suggestion_image(app, url);
        },
        param<std::string>("url")),
    command(
        "fetch_retailer_logo", CommandMode::async,
        [](const AppContext& app, const std::string& url) { return fetch_retailer_logo(app, url); },
        param<std::string>("url")),
};

}  // namespace

std::span<const Command> sync_commands() {
  return kSyncCommands;
}

}  // namespace kesto
