// The product catalogue: the full record and its commands, the paged list
// and the searches of the point of sale. Products are never deleted, only
// deactivated; `updated_at` is the catalogue's change clock (set by every
// change of a product's data, never by a stock change), which the server
// exchange uploads by.
//
// Easy to break:
// - a barcode lookup goes through the barcode index (an exact match), never
//   a scan, and searches walk the name index in name order so that a limit
//   stops them early; both matter at a hundred thousand products;
// - search texts are bound as given: "%" and "_" act as LIKE wildcards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"

namespace kesto {

struct Product {
  std::optional<std::int64_t> id;
  std::optional<std::string> barcode;
  std::string name;
  double sale_price = 0;
  std::optional<double> cost_price;
  std::optional<std::string> brand;
  std::optional<std::int64_t> supplier_id;
  std::optional<std::int64_t> category_id;
  std::optional<std::string> description;
  std::string unit;
  std::optional<double> min_stock;
  bool is_active = true;
  bool is_bulk = false;
  std::optional<double> initial_stock;  // read only by create_product
};

struct QuickProduct {
  std::string name;
  std::optional<std::string> barcode;
  double sale_price = 0;
};

// The short row of searches and barcode matches.
struct ProductSearchItem {
  std::int64_t id = 0;
  std::optional<std::string> barcode;
  std::string name;
  double sale_price = 0;
  std::optional<double> cost_price;
  std::string unit;
  bool is_bulk = false;
  std::optional<double> stock_quantity;  // none without a stock row
};

struct ProductListItem {
  std::int64_t id = 0;
  std::optional<std::string> barcode;
  std::string name;
  double sale_price = 0;
  std::optional<double> cost_price;
  std::string unit;
  bool is_bulk = false;
  std::optional<double> stock_quantity;
  std::optional<std::string> brand;
  std::optional<std::string> category_name;
  std::optional<std::int64_t> category_id;
  std::optional<std::int64_t> supplier_id;
  std::optional<std::string> supplier_name;
  bool is_active = true;
  std::optional<double> min_stock;
  std::string created_at;
};

inline constexpr std::int64_t kUncategorised = -1;  // category filter: no category

struct ProductListQuery {
  std::int64_t page = 1;
  std::int64_t per_page = 50;
  std::optional<std::string> search;
  std::optional<std::int64_t> category_id;
  bool active_only = true;
};

struct ProductPage {
  std::vector<ProductListItem> items;
  std::int64_t total = 0;
  std::int64_t page = 1;
  std::int64_t per_page = 50;
};

inline constexpr const char* kDuplicateBarcodeText =
    "Ya existe un producto con ese codigo de barras";
inline constexpr const char* kProductIdRequiredText = "Product ID is required";
inline constexpr const char* kInitialStockReason = "Stock inicial al crear el producto";

// The text of a failed product insert or update: the fixed sentence when the
// barcode index refused it, else the database's own text.
std::string map_product_write_error(std::string_view db_text);

// None when no product has the id or its row cannot be read.
std::optional<Product> get_product(const AppContext& app, std::int64_t id);
// Product, stock row and opening movement in one transaction; answers the
// record with its new id, the name as stored and the opening stock used.
Product create_product(const AppContext& app, const Product& product);
// Overwrites every column but the stock. An id that names no product
// changes nothing and is not an error.
void update_product(const AppContext& app, const Product& product);
// Two plain statements: a failure after the first leaves the product
// without a stock row, which reads as stock 0.
ProductSearchItem quick_create_product(const AppContext& app, const QuickProduct& product);
void set_product_active(const AppContext& app, std::int64_t id, bool active);
void quick_update_price(const AppContext& app, std::int64_t id, double sale_price);

// The list's two statements, exposed so that tests can check the indexes
// they use: the count, and the page (its last two parameters are the limit
// and the offset; the search, when there is one, is ?1, then the category).
struct ProductListSql {
  std::string count;
  std::string page;
};
ProductListSql product_list_sql(const ProductListQuery& query);
ProductPage list_products(const AppContext& app, const ProductListQuery& query);
// Active products whose barcode is the query or whose name contains it, the
// exact barcode first, then by name; a negative limit means no limit.
std::vector<ProductSearchItem> search_products(const AppContext& app, std::string_view query,
                                               std::int64_t limit);
// The active product whose barcode equals `barcode` byte for byte.
std::optional<ProductSearchItem> find_product_by_barcode(const AppContext& app,
                                                         std::string_view barcode);

// The statements behind the two searches, exposed so that tests can check
// the indexes they use.
extern const std::string_view kBarcodeMatchSql;
extern const std::string_view kNameSearchSql;

}  // namespace kesto
