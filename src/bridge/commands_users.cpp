// Commands of the users subsystem: users, PINs and permission checks. A
// user reaches the page only as AppUser (wire_users.h), which has no field
// for a PIN's hash or salt.
#include "auth/permissions.h"
#include "auth/user_pins.h"
#include "auth/users.h"
#include "bridge/command_table.h"
#include "bridge/wire_users.h"

namespace kesto {

namespace {

using namespace command_names;

// Each row here is ordinary, so PIN checks and changes to users made through the dispatcher run
// one after another, never side by side. The price is that they occupy the caller's thread until
// they finish.
constexpr Command kUserCommands[] = {
    command(
        "list_users", CommandMode::ordinary,
        [](const AppContext& app, optional<bool> include_inactive) {
          // Inactive users are asked for only by an explicit true; a missing or null flag means
          // false.
          return list_users(app, include_inactive.value_or(false));
        },
        param<optional<bool>>("includeInactive")),
    command(
        "get_user", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_user(app, id); }, param<int64_t>("id")),
    command(
        "create_user", CommandMode::ordinary,
        [](const AppContext& app, const AppUserInput& user) { return create_user(app, user); },
        param<AppUserInput>("user")),
    command(
        "update_user", CommandMode::ordinary,
        [](const AppContext& app, const AppUserInput& user) { update_user(app, user); },
        param<AppUserInput>("user")),
    command(
        "set_user_pin", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, const optional<string>& pin) {
          // A missing or null pin arrives as an empty optional, which differs from an empty
          // string; both are handed on as they came, and set_user_pin decides what they mean.
          set_user_pin(app, id, pin);
        },
        param<int64_t>("id"), param<optional<string>>("pin")),
    command(
        "set_user_active", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, bool active) { set_user_active(app, id, active); },
        param<int64_t>("id"), param<bool>("active")),
    command(
        "verify_pin", CommandMode::ordinary,
        [](const AppContext& app, const string& pin) { return verify_pin(app, pin); },
        param<string>("pin")),
    command(
        "require_permission", CommandMode::ordinary,
        [](const AppContext& app, const string& pin, const string& permission) {
          // Pin and permission are both strings, so their order must agree in the lambda, the call
          // and the param list: the compiler would accept a swap.
          return require_permission(app, pin, permission);
        },
        param<string>("pin"), param<string>("permission")),
    command("users_configured", CommandMode::ordinary,
            [](const AppContext& app) { return users_configured(app); }),
};

}  // namespace

std::span<const Command> users_commands() {
  // The array has static storage, so the span stays valid for the whole run.
  return kUserCommands;
}

}  // namespace kesto
