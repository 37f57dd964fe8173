/*
 * Loads and stores the shop profile, each call opening its own connection for one statement.
 * save_store inserts a new row on every call, while update_store changes the row whose id an
 * earlier read or save returned.
 */
#include "db/store.h"

namespace kesto {

std::optional<Store> get_store(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare("SELECT id, name, address, phone, owner_name FROM store LIMIT 1");
  try {
    if (!st.step()) return std::nullopt;
    return Store{st.get_i64(0), st.get_text(1), st.get_text(2), st.get_text(3), st.get_text(4)};
  } catch (const DbError&) {
    // A damaged row looks like a shop that was never set up.
    return std::nullopt;
  }
}

Store save_store(const AppContext& app, const Store& store) {
  Db db = open_db(app);
  db.prepare("INSERT INTO store (name, address, phone, owner_name) VALUES (?1, ?2, ?3, ?4)")
      .bind_all(store.name, store.address, store.phone, store.owner_name)
      .run();
  Store saved = store;
  // SQLite keeps the last rowid per connection, so it must be read from the one that ran the
  // insert.
  saved.id = db.last_insert_rowid();
  return saved;
}

Store update_store(const AppContext& app, const Store& store) {
  Db db = open_db(app);
  // Checked before the bind below dereferences the id.
  if (!store.id) throw CommandError("Store ID is required");
  db.prepare("UPDATE store SET name = ?1, address = ?2, phone = ?3, owner_name = ?4 WHERE id = ?5")
      .bind_all(store.name, store.address, store.phone, store.owner_name, *store.id)
      .run();
  return store;
}

}  // namespace kesto
