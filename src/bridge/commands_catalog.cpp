// Commands of the catalogue: products, searches, categories, stock and
// product pictures, with the readers and writers of their records.
#include "bridge/command_table.h"
#include "db/categories.h"
#include "db/inventory.h"
#include "db/products.h"
#include "images/product_images.h"

namespace kesto {

template <>
struct RecordTraits<Product> {
  static constexpr std::string_view name = "Product";
  static constexpr std::size_t fields = 14;
  static Product read(RecordReader& r) {
    Product p;
    p.id = r.optional<std::int64_t>("id");
    p.barcode = r.optional<std::string>("barcode");
    p.name = r.required<std::string>("name");
    p.sale_price = r.required<double>("sale_price");
    p.cost_price = r.optional<double>("cost_price");
    p.brand = r.optional<std::string>("brand");
    p.supplier_id = r.optional<std::int64_t>("supplier_id");
    p.category_id = r.optional<std::int64_t>("category_id");
    p.description = r.optional<std::string>("description");
    p.unit = r.required<std::string>("unit");
    p.min_stock = r.optional<double>("min_stock");
    p.is_active = r.required<bool>("is_active");
    p.is_bulk = r.required<bool>("is_bulk");
    p.initial_stock = r.optional<double>("initial_stock");
    return p;
  }
};

template <>
struct RecordTraits<QuickProduct> {
  static constexpr std::string_view name = "QuickProduct";
  static constexpr std::size_t fields = 3;
  static QuickProduct read(RecordReader& r) {
    QuickProduct p;
    p.name = r.required<std::string>("name");
    p.barcode = r.optional<std::string>("barcode");
    p.sale_price = r.required<double>("sale_price");
    return p;
  }
};

template <>
struct RecordTraits<ConciliationInput> {
  static constexpr std::string_view name = "ConciliationInput";
  static constexpr std::size_t fields = 3;
  static ConciliationInput read(RecordReader& r) {
    ConciliationInput c;
    c.product_id = r.required<std::int64_t>("product_id");
    c.new_quantity = r.required<double>("new_quantity");
    c.reason = r.required<std::string>("reason");
    return c;
  }
};

namespace {

Json product_json(const Product& p) {
  return Json{{"id", opt_json(p.id)},
              {"barcode", opt_json(p.barcode)},
              {"name", p.name},
              {"sale_price", p.sale_price},
              {"cost_price", opt_json(p.cost_price)},
              {"brand", opt_json(p.brand)},
              {"supplier_id", opt_json(p.supplier_id)},
              {"category_id", opt_json(p.category_id)},
              {"description", opt_json(p.description)},
              {"unit", p.unit},
              {"min_stock", opt_json(p.min_stock)},
              {"is_active", p.is_active},
              {"is_bulk", p.is_bulk},
              {"initial_stock", opt_json(p.initial_stock)}};
}

// The short product row; a list row carries the same fields first, then more.
template <class Row>
Json short_product_json(const Row& p) {
  return Json{{"id", p.id},
              {"barcode", opt_json(p.barcode)},
              {"name", p.name},
              {"sale_price", p.sale_price},
              {"cost_price", opt_json(p.cost_price)},
              {"unit", p.unit},
              {"is_bulk", p.is_bulk},
              {"stock_quantity", opt_json(p.stock_quantity)}};
}

Json search_item_json(const ProductSearchItem& p) { return short_product_json(p); }

Json list_item_json(const ProductListItem& p) {
  Json j = short_product_json(p);
  j["brand"] = opt_json(p.brand);
  j["category_name"] = opt_json(p.category_name);
  j["category_id"] = opt_json(p.category_id);
  j["supplier_id"] = opt_json(p.supplier_id);
  j["supplier_name"] = opt_json(p.supplier_name);
  j["is_active"] = p.is_active;
  j["min_stock"] = opt_json(p.min_stock);
  j["created_at"] = p.created_at;
  return j;
}

Json category_json(const Category& c) {
  return Json{{"id", c.id}, {"name", c.name}};
}

template <class T, class Fn>
Json list_json(const std::vector<T>& rows, Fn&& write) {
  Json out = Json::array();
  for (const T& row : rows) out.push_back(write(row));
  return out;
}

// Defaults are applied before the body runs; absent and null are alike.
ProductListQuery list_products_defaults(const Args& a) {
  ProductListQuery q;
  q.page = a.opt_i64("page").value_or(1);
  q.per_page = a.opt_i64("perPage").value_or(50);
  q.search = a.opt_text("search");
  q.category_id = a.opt_i64("categoryId");
  q.active_only = a.opt_bool("activeOnly").value_or(true);
  return q;
}

constexpr Command kCommands[] = {
    // Products
    {"get_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto p = get_product(app, a.i64("id"));
       return p ? product_json(*p) : Json(nullptr);
     }},
    {"create_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return product_json(create_product(app, a.record<Product>("product")));
     }},
    {"update_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       update_product(app, a.record<Product>("product"));
       return unit();
     }},
    {"quick_create_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return search_item_json(quick_create_product(app, a.record<QuickProduct>("product")));
     }},
    {"activate_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       set_product_active(app, a.i64("id"), true);
       return unit();
     }},
    {"deactivate_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       set_product_active(app, a.i64("id"), false);
       return unit();
     }},
    {"quick_update_price", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       quick_update_price(app, id, a.f64("salePrice"));
       return unit();
     }},
    // Lists and searches
    {"list_products", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const ProductPage page = list_products(app, list_products_defaults(a));
       return Json{{"items", list_json(page.items, list_item_json)},
                   {"total", page.total},
                   {"page", page.page},
                   {"per_page", page.per_page}};
     }},
    {"search_products", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const std::string query = a.text("query");
       const std::int64_t limit = a.opt_i64("limit").value_or(20);
       return list_json(search_products(app, query, limit), search_item_json);
     }},
    {"find_product_by_barcode", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto p = find_product_by_barcode(app, a.text("barcode"));
       return p ? search_item_json(*p) : Json(nullptr);
     }},
    // Stock
    {"quick_update_stock", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       const auto quantity = a.f64("newQuantity");
       quick_update_stock(app, id, quantity, a.text("reason"));
       return unit();
     }},
    {"conciliate_stock", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       conciliate_stock(app, a.record<ConciliationInput>("input"));
       return unit();
     }},
    {"get_low_stock", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       return list_json(get_low_stock(app), [](const LowStockItem& i) {
         return Json{{"product_id", i.product_id},
                     {"product_name", i.product_name},
                     {"barcode", opt_json(i.barcode)},
                     {"quantity", i.quantity},
                     {"min_stock", i.min_stock}};
       });
     }},
    {"get_negative_stock", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       return list_json(get_negative_stock(app), [](const NegativeStockItem& i) {
         return Json{{"product_id", i.product_id},
                     {"product_name", i.product_name},
                     {"barcode", opt_json(i.barcode)},
                     {"quantity", i.quantity}};
       });
     }},
    // Categories
    {"list_categories", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       return list_json(list_categories(app), category_json);
     }},
    {"create_category", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return category_json(create_category(app, a.text("name")));
     }},
    {"update_category", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       update_category(app, id, a.text("name"));
       return unit();
     }},
    {"delete_category", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       delete_category(app, a.i64("id"));
       return unit();
     }},
    // Pictures
    {"get_product_image", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return opt_json(get_product_image(app, a.i64("productId")));
     }},
    {"save_product_image", CommandMode::async,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("productId");
       save_product_image(app, id, a.text("url"));
       return unit();
     }},
};

}  // namespace

std::span<const Command> catalog_commands() {
  return kCommands;
}

}  // namespace kesto
