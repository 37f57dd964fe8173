#include "db/users.h"

#include "common/error.h"
#include "common/text.h"
#include "db/owner_guard.h"
#include "db/user_pins.h"

namespace kesto {

namespace {

constexpr const char* kNameEmpty = "El nombre del usuario no puede ir vacío";
constexpr const char* kBadRole = "El rol debe ser dueño o cajero";
constexpr const char* kOwnerNeedsPin = "El dueño necesita un PIN";
constexpr const char* kMissingId = "Falta el id del usuario";
constexpr const char* kNoSuchUser = "El usuario no existe";
constexpr const char* kLastOwnerWithPin =
    "Con el control de usuarios encendido debe quedar al menos un dueño activo con PIN";

// The one query every AppUser is read from; the hash and salt are never
// selected, only whether there is one.
constexpr std::string_view kUserSelect =
    "SELECT id, name, role, pin_hash IS NOT NULL, can_cancel_sale, can_cash_movement, "
    "can_close_register, can_edit_products, can_manage_purchases, can_view_reports, "
    "can_give_credit, can_discount, is_active FROM app_user";

AppUser read_user_row(const Statement& st) {
  AppUser u;
  u.id = st.get_i64(0);
  u.name = st.get_text(1);
  u.role = st.get_text(2);
  u.has_pin = st.get_bool(3);
  u.flags.can_cancel_sale = st.get_bool(4);
  u.flags.can_cash_movement = st.get_bool(5);
  u.flags.can_close_register = st.get_bool(6);
  u.flags.can_edit_products = st.get_bool(7);
  u.flags.can_manage_purchases = st.get_bool(8);
  u.flags.can_view_reports = st.get_bool(9);
  u.flags.can_give_credit = st.get_bool(10);
  u.flags.can_discount = st.get_bool(11);
  u.is_active = st.get_bool(12);
  return u;
}

std::vector<AppUser> query_users(Db& db, std::string_view ending) {
  Statement st = db.prepare(std::string(kUserSelect) + std::string(ending));
  std::vector<AppUser> out;
  while (st.step()) out.push_back(read_user_row(st));
  return out;
}

void validate_user_input(const AppUserInput& input) {
  if (trim_view(input.name).empty()) throw CommandError(kNameEmpty);
  if (input.role != kRoleOwner && input.role != kRoleCashier) throw CommandError(kBadRole);
}

// The trimmed PIN of an input, none when absent or blank; throws the PIN
// rules' texts.
std::optional<std::string> input_pin(const AppUserInput& input) {
  if (!input.pin) return std::nullopt;
  std::string pin = trim(*input.pin);
  if (pin.empty()) return std::nullopt;
  validate_pin(pin);
  return pin;
}

// Taking an active owner away (demoting or deactivating it) must leave
// another active owner; while user control is on, taking away an active
// owner with a PIN must leave another one with a PIN.
void check_owner_leaves(Db& db, const AppUser& stored) {
  if (!(stored.is_active && stored.role == kRoleOwner)) return;
  if (count_other_active_owners(db, stored.id, false) == 0) throw CommandError(kLastOwner);
  if (stored.has_pin && user_control_on(db) && count_other_active_owners(db, stored.id, true) == 0)
    throw CommandError(kLastOwnerWithPin);
}

void bind_flags(Statement& st, int first, const UserFlags& f) {
  st.bind(first, f.can_cancel_sale);
  st.bind(first + 1, f.can_cash_movement);
  st.bind(first + 2, f.can_close_register);
  st.bind(first + 3, f.can_edit_products);
  st.bind(first + 4, f.can_manage_purchases);
  st.bind(first + 5, f.can_view_reports);
  st.bind(first + 6, f.can_give_credit);
  st.bind(first + 7, f.can_discount);
}

}  // namespace

AppUser load_user(Db& db, std::int64_t id) {
  Statement st = db.prepare(std::string(kUserSelect) + " WHERE id = ?1");
  st.bind(1, id);
  try {
    if (st.step()) return read_user_row(st);
  } catch (const DbError&) {
    // An unreadable row is as good as none.
  }
  throw CommandError(kNoSuchUser);
}

bool is_active_owner(Db& db, std::int64_t id) {
  Statement st = db.prepare(
      "SELECT COUNT(*) FROM app_user WHERE id = ?1 AND role = 'owner' AND is_active = 1");
  st.bind(1, id);
  return st.step() && st.get_i64(0) > 0;
}

std::int64_t count_other_active_owners(Db& db, std::int64_t id, bool with_pin) {
  Statement st = db.prepare(
      "SELECT COUNT(*) FROM app_user WHERE role = 'owner' AND is_active = 1 AND id <> ?1 "
      "AND (?2 = 0 OR pin_hash IS NOT NULL)");
  st.bind_all(id, with_pin);
  return st.step() ? st.get_i64(0) : 0;
}

std::vector<AppUser> list_users(const AppContext& app, bool include_inactive) {
  Db db = open_db(app);
  return query_users(db, include_inactive ? " ORDER BY is_active DESC, name"
                                          : " WHERE is_active = 1 ORDER BY name");
}

std::optional<AppUser> get_user(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  Statement st = db.prepare(std::string(kUserSelect) + " WHERE id = ?1");
  st.bind(1, id);
  try {
    if (st.step()) return read_user_row(st);
  } catch (const DbError&) {
  }
  return std::nullopt;
}

AppUser create_user(const AppContext& app, const AppUserInput& input) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  validate_user_input(input);
  const auto pin = input_pin(input);
  if (!pin && input.role == kRoleOwner) throw CommandError(kOwnerNeedsPin);

  Transaction tx(db, Transaction::Kind::immediate);
  std::vector<std::int64_t> clear_ids;
  if (pin) clear_ids = check_pin_collisions(db, std::nullopt, *pin);
  Statement insert = db.prepare(
      "INSERT INTO app_user (name, role, can_cancel_sale, can_cash_movement, "
      "can_close_register, can_edit_products, can_manage_purchases, can_view_reports, "
      "can_give_credit, can_discount, is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11)");
  insert.bind_all(trim_view(input.name), input.role);
  bind_flags(insert, 3, input.flags);
  insert.bind(11, input.is_active);
  insert.run();
  const std::int64_t id = db.last_insert_rowid();
  if (pin) store_user_pin(db, id, *pin, clear_ids);
  AppUser created = load_user(db, id);
  tx.commit();
  return created;
}

void update_user(const AppContext& app, const AppUserInput& input) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  validate_user_input(input);
  if (!input.id) throw CommandError(kMissingId);

  // Every check before the first write: a refused PIN leaves the rest as it was.
  Transaction tx(db, Transaction::Kind::immediate);
  const AppUser stored = load_user(db, *input.id);
  if (input.role != kRoleOwner || !input.is_active) check_owner_leaves(db, stored);
  const auto pin = input_pin(input);
  std::vector<std::int64_t> clear_ids;
  if (pin) clear_ids = check_pin_collisions(db, stored.id, *pin);

  Statement update = db.prepare(
      "UPDATE app_user SET name = ?2, role = ?3, can_cancel_sale = ?4, can_cash_movement = ?5, "
      "can_close_register = ?6, can_edit_products = ?7, can_manage_purchases = ?8, "
      "can_view_reports = ?9, can_give_credit = ?10, can_discount = ?11, is_active = ?12, "
      "updated_at = datetime('now', 'localtime') WHERE id = ?1");
  update.bind_all(stored.id, trim_view(input.name), input.role);
  bind_flags(update, 4, input.flags);
  update.bind(12, input.is_active);
  update.run();
  if (pin) store_user_pin(db, stored.id, *pin, clear_ids);
  tx.commit();
}

void set_user_active(const AppContext& app, std::int64_t id, bool active) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  Transaction tx(db, Transaction::Kind::immediate);
  const AppUser stored = load_user(db, id);
  if (!active) check_owner_leaves(db, stored);
  // Reactivation needs no PIN check: setting a PIN already cleared the PIN
  // of every inactive user it collided with.
  db.prepare(
        "UPDATE app_user SET is_active = ?2, updated_at = datetime('now', 'localtime') "
        "WHERE id = ?1")
      .bind_all(id, active)
      .run();
  tx.commit();
}

bool users_configured(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare("SELECT COUNT(*) FROM app_user WHERE is_active = 1");
  return st.step() && st.get_i64(0) > 0;
}

}  // namespace kesto
