#include "db/products.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.h"
#include "common/quantity.h"
#include "common/text.h"
#include "db/connection.h"
#include "db/inventory.h"

namespace kesto {

namespace {

ProductSearchItem read_search_item(const Statement& st) {
  return {st.get_i64(0),     st.get_opt_text(1), st.get_text(2), st.get_f64(3),
          st.get_opt_f64(4), st.get_text(5),     st.get_bool(6), st.get_opt_f64(7)};
}

// Saturating, so that absurd page numbers give the database's answer for
// the true value (an empty page, or the first rows for a negative offset)
// instead of overflowing.
std::int64_t page_offset(std::int64_t page, std::int64_t per_page) {
  std::int64_t before = 0, offset = 0;
  if (__builtin_sub_overflow(page, 1, &before)) return std::numeric_limits<std::int64_t>::min();
  if (__builtin_mul_overflow(before, per_page, &offset)) {
    return (before < 0) != (per_page < 0) ? std::numeric_limits<std::int64_t>::min()
                                          : std::numeric_limits<std::int64_t>::max();
  }
  return offset;
}

template <class Fn>
auto mapping_write_errors(Fn&& fn) {
  try {
    return fn();
  } catch (const DbError& e) {
    throw DbError(map_product_write_error(e.what()));
  }
}

}  // namespace

// Equality on the barcode is what lets the partial unique index serve the
// lookup (it holds only non-null barcodes, and = never matches null).
const std::string_view kBarcodeMatchSql =
    "SELECT p.id, p.barcode, p.name, p.sale_price, p.cost_price, p.unit, p.is_bulk, s.quantity "
    "FROM product p LEFT JOIN stock s ON s.product_id = p.id "
    "WHERE p.barcode = ?1 AND p.is_active = 1";

// The unary plus keeps the planner off the is_active index: walking that
// one means reading every active product and sorting them, while walking
// the name index yields rows already in order and stops at the limit.
const std::string_view kNameSearchSql =
    "SELECT p.id, p.barcode, p.name, p.sale_price, p.cost_price, p.unit, p.is_bulk, s.quantity "
    "FROM product p LEFT JOIN stock s ON s.product_id = p.id "
    "WHERE +p.is_active = 1 AND p.name LIKE '%' || ?1 || '%' ORDER BY p.name LIMIT ?2";

std::string map_product_write_error(std::string_view db_text) {
  if (db_text.find("UNIQUE constraint failed") != std::string_view::npos)
    return kDuplicateBarcodeText;
  return std::string(db_text);
}

std::optional<Product> get_product(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  Statement st = db.prepare(
      "SELECT id, barcode, name, sale_price, cost_price, brand, supplier_id, category_id, "
      "description, unit, min_stock, is_active, is_bulk FROM product WHERE id = ?1");
  st.bind_all(id);
  try {
    if (!st.step()) return std::nullopt;
    Product p;
    p.id = st.get_i64(0);
    p.barcode = st.get_opt_text(1);
    p.name = st.get_text(2);
    p.sale_price = st.get_f64(3);
    p.cost_price = st.get_opt_f64(4);
    p.brand = st.get_opt_text(5);
    p.supplier_id = st.get_opt_i64(6);
    p.category_id = st.get_opt_i64(7);
    p.description = st.get_opt_text(8);
    p.unit = st.get_text(9);
    p.min_stock = st.get_opt_f64(10);
    p.is_active = st.get_bool(11);
    p.is_bulk = st.get_bool(12);
    return p;
  } catch (const DbError&) {
    return std::nullopt;  // an unreadable row reads as no product
  }
}

Product create_product(const AppContext& app, const Product& product) {
  Db db = open_db(app);
  Transaction tx(db);  // only writes: the first insert takes the write lock
  Product stored = product;
  stored.name = trim(product.name);
  mapping_write_errors([&] {
    db.prepare(
          "INSERT INTO product (barcode, name, sale_price, cost_price, brand, supplier_id, "
          "category_id, description, unit, min_stock, is_active, is_bulk) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bind_all(stored.barcode, stored.name, stored.sale_price, stored.cost_price, stored.brand,
                  stored.supplier_id, stored.category_id, stored.description, stored.unit,
                  stored.min_stock, stored.is_active, stored.is_bulk)
        .run();
  });
  const std::int64_t id = db.last_insert_rowid();
  const double opening = round_stock(std::max(product.initial_stock.value_or(0.0), 0.0));
  if (!stock_in_range(opening)) throw CommandError(kStockOutOfRange);
  db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, ?2)")
      .bind_all(id, opening)
      .run();
  if (opening > 0) {
    insert_movement(db, {id, MovementKind::initial, opening, std::nullopt,
                         std::string(kInitialStockReason), 0.0, opening});
  }
  tx.commit();
  stored.id = id;
  stored.initial_stock = opening;
  return stored;
}

void update_product(const AppContext& app, const Product& p) {
  Db db = open_db(app);
  if (!p.id) throw CommandError(kProductIdRequiredText);
  mapping_write_errors([&] {
    db.prepare(
          "UPDATE product SET barcode = ?1, name = ?2, sale_price = ?3, cost_price = ?4, "
          "brand = ?5, supplier_id = ?6, category_id = ?7, description = ?8, unit = ?9, "
          "min_stock = ?10, is_active = ?11, is_bulk = ?12, "
          "updated_at = datetime('now', 'localtime') WHERE id = ?13")
        .bind_all(p.barcode, trim(p.name), p.sale_price, p.cost_price, p.brand, p.supplier_id,
                  p.category_id, p.description, p.unit, p.min_stock, p.is_active, p.is_bulk, *p.id)
        .run();
  });
}

ProductSearchItem quick_create_product(const AppContext& app, const QuickProduct& p) {
  Db db = open_db(app);
  db.prepare("INSERT INTO product (barcode, name, sale_price) VALUES (?1, ?2, ?3)")
      .bind_all(p.barcode, p.name, p.sale_price)
      .run();
  const std::int64_t id = db.last_insert_rowid();
  db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, 0)").bind_all(id).run();
  return {id, p.barcode, p.name, p.sale_price, std::nullopt, "pz", false, 0.0};
}

void set_product_active(const AppContext& app, std::int64_t id, bool active) {
  Db db = open_db(app);
  db.prepare(
        "UPDATE product SET is_active = ?1, updated_at = datetime('now', 'localtime') WHERE id = "
        "?2")
      .bind_all(active, id)
      .run();
}

void quick_update_price(const AppContext& app, std::int64_t id, double sale_price) {
  Db db = open_db(app);
  db.prepare(
        "UPDATE product SET sale_price = ?1, updated_at = datetime('now', 'localtime') WHERE id = "
        "?2")
      .bind_all(sale_price, id)
      .run();
}

ProductListSql product_list_sql(const ProductListQuery& q) {
  // Every filter reads only columns of the name-and-filters index, so the
  // page walks that index in name order, tests each entry without reading
  // its row, and reads just the rows it answers: a page of 50 costs about
  // the same for a search that matches half the catalogue and for one that
  // matches a single product. The unary plus keeps the planner off the
  // is_active index, which would mean reading every active product.
  //
  // The count of a search or a category walks the same index without
  // reading a row (the unary plus again); the bare active count stays on
  // the is_active index, which counts it without reading anything else.
  const bool narrowed = (q.search && !q.search->empty()) || q.category_id.has_value();
  std::string count_filter, page_filter;
  auto add = [&](const std::string& count_cond, const std::string& page_cond) {
    count_filter += count_filter.empty() ? "WHERE " : " AND ";
    page_filter += page_filter.empty() ? "WHERE " : " AND ";
    count_filter += count_cond;
    page_filter += page_cond;
  };
  int n = 1;
  if (q.active_only) add(narrowed ? "+p.is_active = 1" : "p.is_active = 1", "+p.is_active = 1");
  if (q.search && !q.search->empty()) {
    const std::string cond = "(p.barcode LIKE '%' || ?" + std::to_string(n) +
                             " || '%' OR p.name LIKE '%' || ?" + std::to_string(n) + " || '%')";
    add(cond, cond);
    ++n;
  }
  if (q.category_id) {
    const std::string cond = *q.category_id != kUncategorised
                                 ? "p.category_id = ?" + std::to_string(n++)
                                 : "p.category_id IS NULL";
    add("+" + cond, cond);
  }
  return {
      "SELECT COUNT(*) FROM product p " + count_filter,
      "SELECT p.id, p.barcode, p.name, p.sale_price, p.cost_price, p.unit, p.is_bulk, s.quantity, "
      "p.brand, c.name, p.category_id, p.supplier_id, sup.name, p.is_active, p.min_stock, "
      "p.created_at FROM product p LEFT JOIN stock s ON s.product_id = p.id "
      "LEFT JOIN category c ON c.id = p.category_id "
      "LEFT JOIN supplier sup ON sup.id = p.supplier_id " +
          page_filter + " ORDER BY p.name LIMIT ?" + std::to_string(n) + " OFFSET ?" +
          std::to_string(n + 1),
  };
}

ProductPage list_products(const AppContext& app, const ProductListQuery& q) {
  Db db = open_db(app);
  const ProductListSql sql = product_list_sql(q);
  const bool has_search = q.search && !q.search->empty();
  const bool has_category = q.category_id && *q.category_id != kUncategorised;
  auto bind_filters = [&](Statement& st) {
    int i = 1;
    if (has_search) st.bind(i++, *q.search);
    if (has_category) st.bind(i++, *q.category_id);
    return i;
  };

  ProductPage page;
  page.page = q.page;
  page.per_page = q.per_page;
  const std::int64_t offset = page_offset(q.page, q.per_page);
  Statement st = db.prepare(sql.page);
  const int next = bind_filters(st);
  st.bind(next, q.per_page);
  st.bind(next + 1, offset);
  while (st.step()) {
    page.items.push_back({st.get_i64(0), st.get_opt_text(1), st.get_text(2), st.get_f64(3),
                          st.get_opt_f64(4), st.get_text(5), st.get_bool(6), st.get_opt_f64(7),
                          st.get_opt_text(8), st.get_opt_text(9), st.get_opt_i64(10),
                          st.get_opt_i64(11), st.get_opt_text(12), st.get_bool(13),
                          st.get_opt_f64(14), st.get_text(15)});
  }
  // A page that came back short ended at the last match, so the matches are
  // the rows before it and on it: counting them again would read the whole
  // index a second time (a search that matches one product reads it once).
  // An empty page past the first may lie beyond the end, and is counted.
  const auto rows = static_cast<std::int64_t>(page.items.size());
  const std::int64_t before = std::max<std::int64_t>(offset, 0);
  if (q.per_page > 0 && rows < q.per_page && (rows > 0 || before == 0)) {
    page.total = before + rows;
    return page;
  }
  Statement count = db.prepare(sql.count);
  bind_filters(count);
  if (!count.step()) throw DbError(kNoRows);
  page.total = count.get_i64(0);
  return page;
}

namespace {

std::optional<ProductSearchItem> barcode_match(Db& db, std::string_view barcode) {
  Statement st = db.prepare(kBarcodeMatchSql);
  st.bind(1, barcode);
  if (!st.step()) return std::nullopt;
  return read_search_item(st);
}

}  // namespace

std::vector<ProductSearchItem> search_products(const AppContext& app, std::string_view query,
                                               std::int64_t limit) {
  Db db = open_db(app);
  std::vector<ProductSearchItem> out;
  if (limit == 0) return out;
  // The exact barcode (unique, so at most one row) comes first, then the
  // names in order; asking the names for `limit` rows is enough even when
  // the exact product is among them and has to be skipped.
  const std::optional<ProductSearchItem> exact = barcode_match(db, query);
  if (exact) out.push_back(*exact);
  Statement st = db.prepare(kNameSearchSql);
  st.bind(1, query);
  st.bind(2, limit);
  while (st.step()) {
    ProductSearchItem item = read_search_item(st);
    if (exact && item.id == exact->id) continue;
    out.push_back(std::move(item));
  }
  if (limit > 0 && out.size() > static_cast<std::size_t>(limit))
    out.resize(static_cast<std::size_t>(limit));
  return out;
}

std::optional<ProductSearchItem> find_product_by_barcode(const AppContext& app,
                                                         std::string_view barcode) {
  Db db = open_db(app);
  return barcode_match(db, barcode);
}

}  // namespace kesto
