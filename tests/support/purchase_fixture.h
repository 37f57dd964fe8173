// Building supplier and purchase-order arguments for tests, in the JSON the
// supplier dialog and the purchase screens send.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"

namespace kesto::testing {

// A create_supplier / update_supplier argument; `extra` sets or overrides keys.
inline Json supplier_arg(Json id, const std::string& name, Json extra = Json::object()) {
  Json s{{"id", std::move(id)},      {"name", name},         {"contact_name", nullptr},
         {"contact_phone", nullptr}, {"visit_day", nullptr}, {"payment_terms", nullptr},
         {"notes", nullptr},         {"is_active", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return Json{{"supplier", std::move(s)}};
}

// A purchase line; product_id null makes a line outside the catalogue.
inline Json po_line(Json product_id, const std::string& name, double quantity, double cost) {
  return Json{{"product_id", std::move(product_id)},
              {"product_name", name},
              {"quantity", quantity},
              {"cost_price", cost}};
}

// A create_purchase_order argument; `extra` sets or overrides input keys.
inline Json purchase(Json items, double amount_paid, Json extra = Json::object()) {
  Json in{{"supplier_id", nullptr},     {"supplier_name", nullptr}, {"payment_method", "cash"},
          {"amount_paid", amount_paid}, {"notes", nullptr},         {"items", std::move(items)}};
  for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  return Json{{"input", std::move(in)}};
}

}  // namespace kesto::testing
