// The shop's users: owner and cashiers, each with eight permission flags, an
// optional PIN and an active flag, in table `app_user`. Users are never
// deleted, only deactivated.
//
// Rules that are easy to break:
// - Once an active owner exists one must remain: the last active owner can be
//   neither demoted nor deactivated. While user control is on, the last
//   active owner with a PIN cannot be either (nobody could open the till).
// - A command checks everything before it writes anything, and writes in one
//   transaction, so a refusal leaves the user as it was.
// - PIN hashes and salts never leave this subsystem: AppUser has no place
//   for them.
// - While user control is on, every change to users needs an owner's recent
//   PIN (owner_guard.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "db/connection.h"

namespace kesto {

struct UserFlags {
  bool can_cancel_sale = false;
  bool can_cash_movement = false;
  bool can_close_register = false;
  bool can_edit_products = false;
  bool can_manage_purchases = false;
  bool can_view_reports = false;
  bool can_give_credit = false;
  bool can_discount = false;
};

// The user as the interface sees it.
struct AppUser {
  std::int64_t id = 0;
  std::string name;
  std::string role;  // "owner" or "cashier"
  bool has_pin = false;
  UserFlags flags;
  bool is_active = true;
};

// The user as the interface sends it to create_user and update_user.
struct AppUserInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::string role;
  UserFlags flags;
  bool is_active = true;
  std::optional<std::string> pin;  // blank = none
};

inline constexpr const char* kRoleOwner = "owner";
inline constexpr const char* kRoleCashier = "cashier";
// Refusal when a change would leave no active owner (role, activity or PIN).
inline constexpr const char* kLastOwner = "Debe quedar al menos un dueño activo";

// The user with that id; throws "El usuario no existe" when there is none.
AppUser load_user(Db& db, std::int64_t id);
bool is_active_owner(Db& db, std::int64_t id);
// Active owners other than `id`; with `with_pin` only those that have a PIN.
std::int64_t count_other_active_owners(Db& db, std::int64_t id, bool with_pin);

std::vector<AppUser> list_users(const AppContext& app, bool include_inactive);
// None for an unknown id or a row that cannot be read.
std::optional<AppUser> get_user(const AppContext& app, std::int64_t id);
AppUser create_user(const AppContext& app, const AppUserInput& input);
void update_user(const AppContext& app, const AppUserInput& input);
void set_user_active(const AppContext& app, std::int64_t id, bool active);
// True when at least one active user exists.
bool users_configured(const AppContext& app);

}  // namespace kesto
