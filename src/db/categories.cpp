/*
 * Reads and writes the category table, each call running one statement on its own connection.
 * Failed inserts and updates are rethrown with text from map_category_write_error; list and delete
 * errors pass unchanged.
 */
#include "db/categories.h"

#include "common/text.h"
#include "db/connection.h"

namespace kesto {

std::string map_category_write_error(std::string_view db_text) {
  // SQLite adds the column after this prefix, as in "UNIQUE constraint failed: category.name", so
  // a substring is matched.
  if (db_text.find("UNIQUE constraint failed") != std::string_view::npos)
    return kDuplicateCategoryText;
  return std::string(db_text);
}

std::vector<Category> list_categories(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare("SELECT id, name FROM category ORDER BY name");
  std::vector<Category> out;
  while (st.step()) out.push_back({st.get_i64(0), st.get_text(1)});
  return out;
}

Category create_category(const AppContext& app, std::string_view name) {
  Db db = open_db(app);
  const std::string trimmed = trim(name);
  try {
    db.prepare("INSERT INTO category (name) VALUES (?1)").bind_all(trimmed).run();
  } catch (const DbError& e) {
    throw DbError(map_category_write_error(e.what()));
  }
  // SQLite keeps this rowid per connection, so another thread's insert cannot change it.
  return {db.last_insert_rowid(), trimmed};
}

void update_category(const AppContext& app, std::int64_t id, std::string_view name) {
  Db db = open_db(app);
  try {
    db.prepare(
          "UPDATE category SET name = ?1, updated_at = datetime('now', 'localtime') WHERE id = ?2")
        .bind_all(trim(name), id)
        .run();
  } catch (const DbError& e) {
    throw DbError(map_category_write_error(e.what()));
  }
}

void delete_category(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  // Products are detached because Db::open turned foreign keys on for this connection.
  db.prepare("DELETE FROM category WHERE id = ?1").bind_all(id).run();
}

}  // namespace kesto
