// Catalogue rows for the sales tests, written with plain SQL against the
// schema: products, categories and stock rows, and reads of a product's
// stock and movements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace kesto::testing {

inline std::int64_t add_category(Db& db, const std::string& name) {
  db.prepare("INSERT INTO category (name) VALUES (?1)").bind_all(name).run();
  return db.last_insert_rowid();
}

// A product, with a stock row only when `stock` is given.
inline std::int64_t add_product(Db& db, const std::string& name, double price,
                                std::optional<double> stock = std::nullopt,
                                std::optional<std::string> barcode = std::nullopt,
                                std::string unit = "pz") {
  db.prepare("INSERT INTO product (barcode, name, sale_price, unit) VALUES (?1, ?2, ?3, ?4)")
      .bind_all(barcode, name, price, unit)
      .run();
  const std::int64_t id = db.last_insert_rowid();
  if (stock)
    db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, ?2)")
        .bind_all(id, *stock)
        .run();
  return id;
}

// None when the product has no stock row.
inline std::optional<double> stock_of(Db& db, std::int64_t product_id) {
  Statement st = db.prepare("SELECT quantity FROM stock WHERE product_id = ?1");
  st.bind(1, product_id);
  if (!st.step()) return std::nullopt;
  return st.get_f64(0);
}

struct MovementRow {
  std::string type;
  double quantity;
  std::optional<std::int64_t> reference_id;
  std::optional<std::string> reason;
  double previous_stock;
  double new_stock;
  bool operator==(const MovementRow&) const = default;
};

inline std::vector<MovementRow> movements_of(Db& db, std::int64_t product_id) {
  Statement st = db.prepare(
      "SELECT type, quantity, reference_id, reason, previous_stock, new_stock "
      "FROM inventory_movement WHERE product_id = ?1 ORDER BY id");
  st.bind(1, product_id);
  std::vector<MovementRow> rows;
  while (st.step())
    rows.push_back({st.get_text(0), st.get_f64(1), st.get_opt_i64(2), st.get_opt_text(3),
                    st.get_f64(4), st.get_f64(5)});
  return rows;
}

}  // namespace kesto::testing
