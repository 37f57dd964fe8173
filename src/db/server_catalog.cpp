#include "db/server_catalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "common/quantity.h"
#include "db/change_sequence.h"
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

// The products to add, copied into a table of this connection's own
// temporary database before the write lock is taken (writing it locks
// nothing in the shop's file), in the order they go in: `pos` 1, 2, ...
// The columns have no type, so each value reaches the catalogue's columns
// as if it had been bound to them.
void stage(Db& db, const std::vector<RestoreProduct>& products, const std::vector<bool>& wanted) {
  db.exec(
      "DROP TABLE IF EXISTS temp.restore_item;"
      "CREATE TEMP TABLE restore_item (pos INTEGER PRIMARY KEY, barcode, name, sale_price, "
      "cost_price, brand, category, description, unit, min_stock, is_bulk, quantity)");
  Statement add = db.prepare(
      "INSERT INTO temp.restore_item VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  std::int64_t pos = 0;
  for (std::size_t i = 0; i < products.size(); ++i) {
    if (!wanted[i]) continue;
    const RestoreProduct& p = products[i];
    add.reset();
    add.bind_all(++pos, p.barcode, p.name, p.sale_price, p.cost_price, p.brand, p.category,
                 p.description, p.unit, p.min_stock, p.is_bulk, round_stock(p.stock))
        .run();
  }
}

// Drops the staged products when the restore ends, however it ends.
class StagedProducts {
 public:
  explicit StagedProducts(Db& db) : db_(db) {}
  ~StagedProducts() {
    try {
      db_.exec("DROP TABLE IF EXISTS temp.restore_item");
    } catch (const DbError&) {
      // The connection's temporary database goes with the connection.
    }
  }
  StagedProducts(const StagedProducts&) = delete;
  StagedProducts& operator=(const StagedProducts&) = delete;

 private:
  Db& db_;
};

// Some failures (a full disk, an I/O error) end the whole transaction in
// the engine; going on would write the rest of the catalogue outside it.
void still_in_transaction(Db& db) {
  if (sqlite3_get_autocommit(db.handle()) != 0) throw;
}

// The id the next product would get: AUTOINCREMENT never gives an id again,
// not even one of a product since deleted.
std::int64_t next_product_id(Db& db) {
  Statement st = db.prepare(
      "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'product'), 0), "
      "coalesce((SELECT max(id) FROM product), 0))");
  if (!st.step()) throw DbError(kNoRows);
  return st.get_i64(0) + 1;
}

// Writes the staged products under the write lock, a statement per table
// for the whole catalogue rather than three or four per product. Besides
// each statement's own start and end, a statement that writes keeps a
// journal of the pages it changes that were there before it began, so that
// it alone can be undone: an insert per product copied the same last pages
// of every index into that journal again for each product, where one
// statement for all copies each page once. Each product gets the id it
// would have had added alone (the next ones, in order).
std::int64_t write_staged(Db& db, std::int64_t count) {
  if (count == 0) return 0;
  const std::int64_t first = next_product_id(db);
  if (first > std::numeric_limits<std::int64_t>::max() - count)
    throw DbError("database or disk is full");  // what AUTOINCREMENT says past the last id
  const std::int64_t base = first - 1;
  // Each new name once, in the order the list first names it. A category
  // that cannot be made costs the products only their category: they go in
  // without one, as for a name that is not there.
  try {
    db.exec(
        "INSERT OR IGNORE INTO category (name) SELECT category FROM temp.restore_item "
        "WHERE category IS NOT NULL GROUP BY category ORDER BY min(pos)");
  } catch (const DbError&) {
    still_in_transaction(db);
  }
  // The rows go in in order, each with the number the change sequence's
  // trigger gives it next, which that trigger then leaves as it is.
  db.prepare(
        "INSERT INTO product (id, change_seq, barcode, name, sale_price, cost_price, brand, "
        "category_id, description, unit, min_stock, is_active, is_bulk) "
        "SELECT ?1 + r.pos, ?2 + r.pos, r.barcode, r.name, r.sale_price, r.cost_price, r.brand, "
        "c.id, r.description, r.unit, r.min_stock, 1, r.is_bulk "
        "FROM temp.restore_item r LEFT JOIN category c ON c.name = r.category ORDER BY r.pos")
      .bind_all(base, last_change_seq(db))
      .run();
  db.prepare(
        "INSERT INTO stock (product_id, quantity) "
        "SELECT ?1 + pos, quantity FROM temp.restore_item ORDER BY pos")
      .bind(1, base)
      .run();
  db.prepare(
        "INSERT INTO inventory_movement (product_id, type, quantity, reason, previous_stock, "
        "new_stock) SELECT ?1 + pos, ?2, quantity, ?3, 0, quantity FROM temp.restore_item "
        "WHERE quantity <> 0 ORDER BY pos")
      .bind_all(base, movement_type(MovementKind::initial), kRestoredReason)
      .run();
  return count;
}

}  // namespace

std::int64_t add_restored_products(Db& db, const std::vector<RestoreProduct>& products) {
  const StagedProducts staged(db);
  // The checks on a snapshot, without the write lock; the products to add
  // are staged meanwhile.
  std::int64_t seen = 0;
  std::vector<bool> wanted;
  {
    Transaction snapshot(db);
    seen = last_change_seq(db);
    wanted = products_to_add(db, products);
    stage(db, products, wanted);
    snapshot.commit();
  }
  // The write lock is taken before anything is read again, so another
  // writer makes this wait instead of failing it half-way. What was found
  // on the snapshot still holds unless a product was added or edited since,
  // which moves the change sequence (sales made meanwhile do not: looking
  // again at every product cost a second under the lock).
  Transaction tx(db, Transaction::Kind::immediate);
  if (last_change_seq(db) != seen) {
    std::vector<bool> now = products_to_add(db, products);
    if (now != wanted) {
      wanted = std::move(now);
      stage(db, products, wanted);
    }
  }
  const auto count = static_cast<std::int64_t>(std::count(wanted.begin(), wanted.end(), true));
  const std::int64_t added = write_staged(db, count);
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
