/*
 * Reads and writes the rows of app_user. AppUser values come from the shared kUserSelect through
 * read_user_row, while the owner checks and PIN reads use queries of their own. list_users,
 * get_user and users_configured open their own connection; the other public functions work on the
 * caller's, so they can take part in its transaction. Profile and PIN are written apart:
 * insert_user and write_user ignore the PIN in their input, and store_user_pin writes it.
 */
#include "db/users.h"

#include "common/error.h"
#include "common/pin_hash.h"
#include "common/text.h"

namespace kesto {

namespace {

constexpr const char* kNoSuchUser = "El usuario no existe";

// The one query every AppUser is read from; the hash and salt are never
// selected, only whether there is one.
constexpr std::string_view kUserSelect =
    "SELECT id, name, role, pin_hash IS NOT NULL, can_cancel_sale, can_cash_movement, "
    "can_close_register, can_edit_products, can_manage_purchases, can_view_reports, "
    "can_give_credit, can_discount, is_active FROM app_user";

// Columns are taken by position in the order of kUserSelect; swapping two permission columns there
// would compile and give users the wrong rights.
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

// `ending` is joined straight onto the SQL, which has no trailing space, so it must start with one
// and hold only fixed text.
std::vector<AppUser> query_users(Db& db, std::string_view ending) {
  Statement st = db.prepare(std::string(kUserSelect) + std::string(ending));
  std::vector<AppUser> out;
  while (st.step()) out.push_back(read_user_row(st));
  return out;
}

// Fills eight consecutive parameters from `first`: 3 to 10 in the insert and 4 to 11 in the
// update, which is why is_active follows at 11 and 12.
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
  // The try covers only the step and the column reads; an error while preparing or binding is not
  // turned into the missing-user message.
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

// With `with_pin` false, ?2 = 0 holds for every row and the PIN is ignored. If users 1 and 2 are
// the active owners and only user 1 has a PIN, asking about id 1 gives 1 without `with_pin` and 0
// with it.
std::int64_t count_other_active_owners(Db& db, std::int64_t id, bool with_pin) {
  Statement st = db.prepare(
      "SELECT COUNT(*) FROM app_user WHERE role = 'owner' AND is_active = 1 AND id <> ?1 "
      "AND (?2 = 0 OR pin_hash IS NOT NULL)");
  st.bind_all(id, with_pin);
  return st.step() ? st.get_i64(0) : 0;
}

bool active_owner_with_pin_exists(Db& db) {
  Statement st = db.prepare(
      "SELECT EXISTS (SELECT 1 FROM app_user WHERE role = 'owner' AND is_active = 1 "
      "AND pin_hash IS NOT NULL)");
  return st.step() && st.get_bool(0);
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

std::int64_t insert_user(Db& db, const AppUserInput& input) {
  Statement insert = db.prepare(
      "INSERT INTO app_user (name, role, can_cancel_sale, can_cash_movement, "
      "can_close_register, can_edit_products, can_manage_purchases, can_view_reports, "
      "can_give_credit, can_discount, is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11)");
  insert.bind_all(trim_view(input.name), input.role);
  bind_flags(insert, 3, input.flags);
  insert.bind(11, input.is_active);
  insert.run();
  // SQLite keeps this number per connection, so it has to be read before another insert runs on
  // `db`.
  return db.last_insert_rowid();
}

// pin_hash and pin_salt are not in the SET list, so saving a profile leaves the stored PIN as it
// is, even when input.pin is filled.
void write_user(Db& db, std::int64_t id, const AppUserInput& input) {
  Statement update = db.prepare(
      "UPDATE app_user SET name = ?2, role = ?3, can_cancel_sale = ?4, can_cash_movement = ?5, "
      "can_close_register = ?6, can_edit_products = ?7, can_manage_purchases = ?8, "
      "can_view_reports = ?9, can_give_credit = ?10, can_discount = ?11, is_active = ?12, "
      "updated_at = datetime('now', 'localtime') WHERE id = ?1");
  update.bind_all(id, trim_view(input.name), input.role);
  bind_flags(update, 4, input.flags);
  update.bind(12, input.is_active);
  update.run();
}

void write_user_active(Db& db, std::int64_t id, bool active) {
  db.prepare(
        "UPDATE app_user SET is_active = ?2, updated_at = datetime('now', 'localtime') "
        "WHERE id = ?1")
      .bind_all(id, active)
      .run();
}

std::vector<PinRow> read_pin_rows(Db& db, bool active_only) {
  Statement st = db.prepare(active_only ? "SELECT id, pin_hash, pin_salt, is_active FROM app_user "
                                          "WHERE is_active = 1 AND pin_hash IS NOT NULL ORDER BY id"
                                        : "SELECT id, pin_hash, pin_salt, is_active FROM app_user "
                                          "WHERE pin_hash IS NOT NULL ORDER BY id");
  std::vector<PinRow> rows;
  while (st.step()) {
    rows.push_back(
        {st.get_i64(0), st.get_text(1), st.get_opt_text(2).value_or(""), st.get_bool(3)});
  }
  return rows;
}

// An absent pin leaves salt and hash empty, which writes NULL to both columns; an empty text
// counts as present and would be hashed. The user's own row is written first, so an id that is
// also in `clear_ids` ends without a PIN. The updates are separate statements and stand or fall
// together only inside a transaction of the caller.
void store_user_pin(Db& db, std::int64_t id, std::optional<std::string_view> pin,
                    const std::vector<std::int64_t>& clear_ids) {
  std::optional<std::string> salt, hash;
  if (pin) {
    salt = new_pin_salt();
    hash = hash_pin(*salt, *pin);
  }
  Statement write = db.prepare(
      "UPDATE app_user SET pin_hash = ?2, pin_salt = ?3, updated_at = datetime('now', "
      "'localtime') WHERE id = ?1");
  write.bind_all(id, hash, salt).run();
  for (std::int64_t other : clear_ids) {
    write.reset();
    write.bind_all(other, nullptr, nullptr).run();
  }
}

bool users_configured(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare("SELECT COUNT(*) FROM app_user WHERE is_active = 1");
  return st.step() && st.get_i64(0) > 0;
}

}  // namespace kesto
