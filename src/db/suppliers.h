// The supplier directory (table `supplier`) and which supplier delivers
// which product at what cost and code (table `supplier_product`).
//
// Rules that are easy to break:
// - A supplier is never deleted: delete_supplier only clears `is_active`,
//   and a supplier's links and purchase orders stay as they are.
// - The back end refuses no name and trims only the name; the other texts
//   (phone, visit schedule, terms, notes, a supplier's code) are stored
//   exactly as received. The supplier dialog does the checking.
// - A supplier's pending amount is worked out in the list's one statement
//   from its unpaid purchase orders (kUnpaidOrderCondition, the condition of
//   the partial index idx_po_unpaid), never stored and never rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"

namespace kesto {

struct Supplier {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> contact_name;
  std::optional<std::string> contact_phone;
  // The visit schedule as the interface writes it (JSON or any text); the
  // back end never reads it.
  std::optional<std::string> visit_day;
  std::optional<std::string> payment_terms;
  std::optional<std::string> notes;
  bool is_active = true;
};

struct SupplierListItem {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> contact_phone;
  std::optional<std::string> visit_day;
  std::optional<std::string> payment_terms;
  double pending_amount = 0;  // what its unpaid orders still owe, unrounded
  bool is_active = true;
};

struct LinkSupplierProductInput {
  std::int64_t supplier_id = 0;
  std::int64_t product_id = 0;
  std::optional<double> supplier_cost;
  std::optional<std::string> supplier_sku;
};

struct SupplierProduct {
  std::int64_t supplier_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // the product's current name
  std::optional<double> supplier_cost;
  std::optional<std::string> supplier_sku;
};

inline constexpr const char* kSupplierIdRequired = "Supplier ID is required";

// The supplier list's statement (no parameters), by name then id.
std::string list_suppliers_sql(bool include_inactive);

std::vector<SupplierListItem> list_suppliers(const AppContext& app, bool include_inactive);
// None when no supplier has that id, and also when the row cannot be read.
std::optional<Supplier> get_supplier(const AppContext& app, std::int64_t id);
// Answers the stored supplier: its new id, the trimmed name, active.
Supplier create_supplier(const AppContext& app, const Supplier& supplier);
// Writes everything but the active flag; an id that no row has changes
// nothing and is no error.
void update_supplier(const AppContext& app, const Supplier& supplier);
void set_supplier_active(const AppContext& app, std::int64_t id, bool active);

// The supplier's links by product name, inactive products included.
std::vector<SupplierProduct> get_supplier_products(const AppContext& app, std::int64_t supplier_id);
// Adds the link, or replaces the cost and code of an existing one.
void link_supplier_product(const AppContext& app, const LinkSupplierProductInput& input);
void unlink_supplier_product(const AppContext& app, std::int64_t supplier_id,
                             std::int64_t product_id);

}  // namespace kesto
