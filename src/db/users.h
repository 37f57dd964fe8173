// The shop's users in table `app_user`: owner and cashiers, each with eight
// permission flags, an optional PIN and an active flag. Users are never
// deleted, only deactivated. The rules for changing them live in
// auth/users.h; this file only reads and writes rows.
//
// Easy to get wrong: PIN hashes and salts never leave the back end. AppUser
// has no place for them, and every AppUser is read from one query that
// selects only whether there is a PIN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"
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
// Whether some active owner has a PIN; throws the engine's text when the
// read fails (the owner guard must not guess).
bool active_owner_with_pin_exists(Db& db);

std::vector<AppUser> list_users(const AppContext& app, bool include_inactive);
// None for an unknown id or a row that cannot be read.
std::optional<AppUser> get_user(const AppContext& app, std::int64_t id);
// True when at least one active user exists.
bool users_configured(const AppContext& app);

// Row writes for the rules in auth/users.h, which have checked everything
// first. Names are stored trimmed.
std::int64_t insert_user(Db& db, const AppUserInput& input);
void write_user(Db& db, std::int64_t id, const AppUserInput& input);
void write_user_active(Db& db, std::int64_t id, bool active);

// One user's stored PIN, for the checks in auth/user_pins.h.
struct PinRow {
  std::int64_t id = 0;
  std::string hash;
  std::string salt;  // a missing salt reads as empty: the hash is then of the PIN alone
  bool active = false;
};

// Every user with a PIN (only the active ones with `active_only`), read
// whole before any hashing starts.
std::vector<PinRow> read_pin_rows(Db& db, bool active_only);

// Stores a fresh salt and hash of `pin` for the user, or clears its PIN, and
// clears the PINs of `clear_ids`. The caller has checked everything.
void store_user_pin(Db& db, std::int64_t id, std::optional<std::string_view> pin,
                    const std::vector<std::int64_t>& clear_ids);

}  // namespace kesto
