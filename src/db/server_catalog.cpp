#include "db/server_catalog.h"

#include <sqlite3.h>

#include <unordered_map>
#include <unordered_set>

#include "common/quantity.h"
#include "db/inventory.h"

namespace kesto {

namespace {

// Whether a statement that looks for one row found it.
bool found(Statement& st) {
  const bool row = st.step();
  st.reset();
  return row;
}

// SQLite's lower() folds A to Z only, and so does this.
std::string sql_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Which products the catalogue lacks, as the database stands for `db` now:
// a product whose barcode any product here has (active or not), or, without
// a barcode, whose name under lower() a product without barcode has, is
// held; so is one that an earlier product of the list would add. A failed
// check throws: a product must not go in on a guess.
std::vector<bool> products_to_add(Db& db, const std::vector<RestoreProduct>& products) {
  Statement by_barcode = db.prepare("SELECT 1 FROM product WHERE barcode = ?1");
  // Served by the partial index on lower(name) of the products without a
  // barcode (schema.cpp), not by a scan of the catalogue per product.
  Statement by_name =
      db.prepare("SELECT 1 FROM product WHERE barcode IS NULL AND lower(name) = lower(?1)");
  std::unordered_set<std::string> barcodes, names;
  std::vector<bool> wanted(products.size(), false);
  for (std::size_t i = 0; i < products.size(); ++i) {
    const RestoreProduct& p = products[i];
    const bool first_in_list =
        p.barcode ? barcodes.insert(*p.barcode).second : names.insert(sql_lower(p.name)).second;
    if (!first_in_list) continue;
    Statement& held = p.barcode ? by_barcode : by_name;
    held.reset();
    held.bind(1, p.barcode ? *p.barcode : p.name);
    wanted[i] = !found(held);
  }
  return wanted;
}

// Commits by other connections that `db` has seen since it opened.
std::int64_t data_version(Db& db) {
  Statement st = db.prepare("PRAGMA data_version");
  if (!st.step()) throw DbError(kNoRows);
  return st.get_i64(0);
}

// The writes of the restore, each prepared once for the whole catalogue.
struct Writes {
  explicit Writes(Db& d)
      : db(d),
        add_category(db.prepare("INSERT OR IGNORE INTO category (name) VALUES (?1)")),
        category_id(db.prepare("SELECT id FROM category WHERE name = ?1")),
        product(db.prepare(
            "INSERT INTO product (barcode, name, sale_price, cost_price, brand, category_id, "
            "description, unit, min_stock, is_active, is_bulk) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, ?10)")),
        stock(db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, ?2)")),
        movement(db.prepare(
            "INSERT INTO inventory_movement (product_id, type, quantity, reason, previous_stock, "
            "new_stock) VALUES (?1, ?2, ?3, ?4, 0, ?3)")) {}

  // The category's id, created when missing; none when it cannot be had
  // (the product then goes in without one: a lost category is no lost
  // product).
  std::optional<std::int64_t> category_id_of(const std::string& name) {
    if (const auto it = categories.find(name); it != categories.end()) return it->second;
    try {
      add_category.reset();
      add_category.bind(1, name).run();
    } catch (const DbError&) {
      still_in_transaction();  // the lookup below decides
    }
    std::optional<std::int64_t> id;
    try {
      category_id.reset();
      category_id.bind(1, name);
      if (category_id.step()) id = category_id.get_i64(0);
      category_id.reset();
    } catch (const DbError&) {
      still_in_transaction();
      id = std::nullopt;
    }
    categories.emplace(name, id);
    return id;
  }

  // Some failures (a full disk, an I/O error) end the whole transaction in
  // the engine; going on would write the rest of the catalogue outside it.
  void still_in_transaction() const {
    if (sqlite3_get_autocommit(db.handle()) != 0) throw;
  }

  void add(const RestoreProduct& p) {
    const std::optional<std::int64_t> category =
        p.category ? category_id_of(*p.category) : std::nullopt;
    product.reset();
    product
        .bind_all(p.barcode, p.name, p.sale_price, p.cost_price, p.brand, category, p.description,
                  p.unit, p.min_stock, p.is_bulk)
        .run();
    const std::int64_t id = db.last_insert_rowid();
    const double quantity = round_stock(p.stock);
    stock.reset();
    stock.bind_all(id, quantity).run();
    if (quantity != 0.0) {
      movement.reset();
      movement.bind_all(id, movement_type(MovementKind::initial), quantity, kRestoredReason).run();
    }
  }

  Db& db;
  Statement add_category;
  Statement category_id;
  Statement product;
  Statement stock;
  Statement movement;
  // Within the transaction nobody else writes categories: one look per name.
  std::unordered_map<std::string, std::optional<std::int64_t>> categories;
};

}  // namespace

std::int64_t add_restored_products(Db& db, const std::vector<RestoreProduct>& products) {
  // The checks on a snapshot, without the write lock.
  const std::int64_t seen = data_version(db);
  std::vector<bool> wanted;
  {
    Transaction snapshot(db);
    wanted = products_to_add(db, products);
    snapshot.commit();
  }
  // The write lock is taken before anything is read again, so another
  // writer makes this wait instead of failing it half-way; what was found
  // on the snapshot still holds unless somebody committed since.
  Transaction tx(db, Transaction::Kind::immediate);
  if (data_version(db) != seen) wanted = products_to_add(db, products);
  std::int64_t added = 0;
  {
    Writes writes(db);
    for (std::size_t i = 0; i < products.size(); ++i) {
      if (!wanted[i]) continue;
      writes.add(products[i]);
      ++added;
    }
  }  // the statements go before the commit
  tx.commit();
  return added;
}

std::optional<BarcodeProduct> find_product_by_exact_barcode(Db& db, std::string_view barcode) {
  Statement st =
      db.prepare("SELECT id, name, (updated_at = created_at) FROM product WHERE barcode = ?1");
  st.bind(1, barcode);
  if (!st.step()) return std::nullopt;
  return BarcodeProduct{st.get_i64(0), st.get_text(1), st.get_bool(2)};
}

bool rename_never_edited_product(Db& db, std::int64_t id, std::string_view name) {
  db.prepare("UPDATE product SET name = ?2 WHERE id = ?1 AND updated_at = created_at")
      .bind_all(id, name)
      .run();
  return db.changes() > 0;
}

}  // namespace kesto
