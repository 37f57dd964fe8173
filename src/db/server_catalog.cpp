#include "db/server_catalog.h"

#include <sqlite3.h>

#include <unordered_map>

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

}  // namespace

// Each prepared once for the whole catalogue.
struct RestoreWriter::Statements {
  explicit Statements(Db& d)
      : db(d),
        by_barcode(db.prepare("SELECT 1 FROM product WHERE barcode = ?1")),
        // Served by the partial index on lower(name) of the products without
        // a barcode (schema.cpp), not by a scan of the catalogue per product.
        by_name(
            db.prepare("SELECT 1 FROM product WHERE barcode IS NULL AND lower(name) = lower(?1)")),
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

  Db& db;
  Statement by_barcode;
  Statement by_name;
  Statement add_category;
  Statement category_id;
  Statement product;
  Statement stock;
  Statement movement;
  // Within the transaction nobody else writes categories: one look per name.
  std::unordered_map<std::string, std::optional<std::int64_t>> categories;
};

// Reads decide the writes: the write lock is taken first, so another writer
// makes this wait instead of failing the upgrade half-way.
RestoreWriter::RestoreWriter(Db& db)
    : db_(db), tx_(db, Transaction::Kind::immediate), st_(std::make_unique<Statements>(db)) {}

// The statements go before the transaction's rollback.
RestoreWriter::~RestoreWriter() {
  st_.reset();
}

bool RestoreWriter::add(const RestoreProduct& p) {
  Statements& st = *st_;
  // A failed check throws: a product must not go in on a guess.
  Statement& held = p.barcode ? st.by_barcode : st.by_name;
  held.reset();
  held.bind(1, p.barcode ? *p.barcode : p.name);
  if (found(held)) return false;

  const std::optional<std::int64_t> category =
      p.category ? st.category_id_of(*p.category) : std::nullopt;
  st.product.reset();
  st.product
      .bind_all(p.barcode, p.name, p.sale_price, p.cost_price, p.brand, category, p.description,
                p.unit, p.min_stock, p.is_bulk)
      .run();
  const std::int64_t id = db_.last_insert_rowid();
  const double stock = round_stock(p.stock);
  st.stock.reset();
  st.stock.bind_all(id, stock).run();
  if (stock != 0.0) {
    st.movement.reset();
    st.movement.bind_all(id, movement_type(MovementKind::initial), stock, kRestoredReason).run();
  }
  ++added_;
  return true;
}

void RestoreWriter::commit() {
  st_.reset();
  tx_.commit();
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
