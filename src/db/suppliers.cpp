/*
 * Manages suppliers and the products linked to them, each operation opening its own connection and
 * running one statement. The list carries what is still owed to each supplier, computed from its
 * purchase orders at read time rather than stored. Editing and activation are separate paths: the
 * update leaves the active flag alone, and only the activation call changes it on an existing row.
 * Links hold the supplier's own cost and code for a product and are written and removed by the
 * pair of ids.
 */
#include "db/suppliers.h"

#include <cmath>

#include <fmt/format.h>

#include "common/error.h"
#include "common/text.h"
#include "db/purchases.h"

namespace kesto {

// Two unpaid orders, 500 with 200 paid and 100 with nothing paid, give 300 + 100 = 400. SUM over
// no rows is NULL, which COALESCE turns into 0. The "po." prefix reaches only the first word of
// the spliced condition, so that constant has to start with a column name. The id in the ordering
// keeps suppliers of the same name in a steady order.
std::string list_suppliers_sql(bool include_inactive) {
  // One sum per listed supplier, read from the partial index of unpaid
  // orders (a few hundred rows for a supplier, not every order it ever had).
  return fmt::format(
      "SELECT s.id, s.name, s.contact_phone, s.visit_day, s.payment_terms, "
      "COALESCE((SELECT SUM(po.total_amount - po.amount_paid) FROM purchase_order po "
      "WHERE po.supplier_id = s.id AND po.{}), 0), s.is_active "
      "FROM supplier s {}ORDER BY s.name, s.id",
      kUnpaidOrderCondition, include_inactive ? "" : "WHERE s.is_active = 1 ");
}

std::vector<SupplierListItem> list_suppliers(const AppContext& app, bool include_inactive) {
  Db db = open_db(app);
  Statement st = db.prepare(list_suppliers_sql(include_inactive));
  std::vector<SupplierListItem> out;
  while (st.step()) {
    // Columns are read by position, so a change to the SELECT in list_suppliers_sql has to be
    // matched here; column 5 is the balance owed.
    out.push_back({st.get_i64(0), st.get_text(1), st.get_opt_text(2), st.get_opt_text(3),
                   st.get_opt_text(4), st.get_f64(5), st.get_bool(6)});
  }
  return out;
}

// None stands both for an id without a row and for a DbError while preparing or reading. Opening
// the database is outside the try, so an error thrown there reaches the caller.
std::optional<Supplier> get_supplier(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  try {
    Statement st = db.prepare(
        "SELECT id, name, contact_name, contact_phone, visit_day, payment_terms, notes, is_active "
        "FROM supplier WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return Supplier{st.get_i64(0),      st.get_text(1),     st.get_opt_text(2), st.get_opt_text(3),
                    st.get_opt_text(4), st.get_opt_text(5), st.get_opt_text(6), st.get_bool(7)};
  } catch (const DbError&) {
    return std::nullopt;  // the dialog then keeps its form as it was
  }
}

// Answers the caller's record with the trimmed name, the new id and the active flag set; the other
// texts are stored untrimmed. The INSERT does not name is_active, so the row takes the column's
// default, and the returned true has to agree with it.
Supplier create_supplier(const AppContext& app, const Supplier& supplier) {
  Db db = open_db(app);
  Supplier stored = supplier;
  stored.name = trim(supplier.name);
  stored.is_active = true;
  db.prepare(
        "INSERT INTO supplier (name, contact_name, contact_phone, visit_day, payment_terms, "
        "notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(stored.name, stored.contact_name, stored.contact_phone, stored.visit_day,
                stored.payment_terms, stored.notes)
      .run();
  stored.id = db.last_insert_rowid();
  return stored;
}

// The record's is_active is ignored here. An id that no row has changes nothing and raises no
// error.
void update_supplier(const AppContext& app, const Supplier& supplier) {
  Db db = open_db(app);
  // Must come before the bind, which dereferences the optional id.
  if (!supplier.id) throw CommandError(kSupplierIdRequired);
  db.prepare(
        "UPDATE supplier SET name = ?1, contact_name = ?2, contact_phone = ?3, visit_day = ?4, "
        "payment_terms = ?5, notes = ?6, updated_at = datetime('now', 'localtime') WHERE id = ?7")
      .bind_all(trim(supplier.name), supplier.contact_name, supplier.contact_phone,
                supplier.visit_day, supplier.payment_terms, supplier.notes, *supplier.id)
      .run();
}

// The supplier's row stays, so its orders and product links keep pointing at it; list_suppliers
// merely leaves it out unless inactive ones are asked for.
void set_supplier_active(const AppContext& app, std::int64_t id, bool active) {
  Db db = open_db(app);
  db.prepare(
        "UPDATE supplier SET is_active = ?1, updated_at = datetime('now', 'localtime') "
        "WHERE id = ?2")
      .bind_all(active, id)
      .run();
}

// The query does not filter on active state, so links to inactive products are listed too. The
// inner join drops a link whose product row does not exist.
std::vector<SupplierProduct> get_supplier_products(const AppContext& app,
                                                   std::int64_t supplier_id) {
  Db db = open_db(app);
  Statement st = db.prepare(
      "SELECT sp.supplier_id, sp.product_id, p.name, sp.supplier_cost, sp.supplier_sku "
      "FROM supplier_product sp JOIN product p ON p.id = sp.product_id "
      "WHERE sp.supplier_id = ?1 ORDER BY p.name, p.id");
  st.bind(1, supplier_id);
  std::vector<SupplierProduct> out;
  while (st.step()) {
    out.push_back(
        {st.get_i64(0), st.get_i64(1), st.get_text(2), st.get_opt_f64(3), st.get_opt_text(4)});
  }
  return out;
}

// REPLACE deletes the row that collides on a unique key and inserts a fresh one, so nothing of the
// old link is merged in: leaving out the cost or the code stores none over an earlier value.
void link_supplier_product(const AppContext& app, const LinkSupplierProductInput& input) {
  // Any finite cost passes, zero and negative ones too; infinity would be
  // stored as such and come back as null.
  if (input.supplier_cost && !std::isfinite(*input.supplier_cost))
    throw CommandError("El costo del proveedor está fuera de rango");
  Db db = open_db(app);
  db.prepare(
        "INSERT OR REPLACE INTO supplier_product (supplier_id, product_id, supplier_cost, "
        "supplier_sku) VALUES (?1, ?2, ?3, ?4)")
      .bind_all(input.supplier_id, input.product_id, input.supplier_cost, input.supplier_sku)
      .run();
}

// Only the link goes; supplier and product stay. A pair that is not linked deletes nothing and is
// no error.
void unlink_supplier_product(const AppContext& app, std::int64_t supplier_id,
                             std::int64_t product_id) {
  Db db = open_db(app);
  db.prepare("DELETE FROM supplier_product WHERE supplier_id = ?1 AND product_id = ?2")
      .bind_all(supplier_id, product_id)
      .run();
}

}  // namespace kesto
