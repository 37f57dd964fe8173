// Building sale arguments for tests: a cart line and a sale in the JSON the
// point of sale sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace kesto::testing {

// A cart line; product_id null makes a line outside the catalogue.
inline Json line(Json product_id, const std::string& name, double quantity, double unit_price,
                 double discount = 0, bool is_generic = false) {
  return Json{{"product_id", product_id}, {"item_name", name},    {"item_barcode", nullptr},
              {"item_unit", "pz"},        {"quantity", quantity}, {"unit_price", unit_price},
              {"unit_cost", nullptr},     {"discount", discount}, {"is_generic", is_generic}};
}

// A create_sale argument object; `extra` sets or overrides input keys.
inline Json sale(const std::string& method, Json items, Json extra = Json::object()) {
  Json input{{"payment_method", method}, {"items", std::move(items)}};
  for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
  return Json{{"input", std::move(input)}};
}

inline Json open_args(double amount, const std::string& cashier = "Lupita") {
  return Json{{"input", {{"opening_amount", amount}, {"cashier_name", cashier}}}};
}

}  // namespace kesto::testing
