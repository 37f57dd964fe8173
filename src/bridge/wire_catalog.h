// The catalogue's records on the wire: products and their rows, categories
// and stock.
#pragma once

#include "bridge/wire.h"
#include "db/categories.h"
#include "db/inventory.h"
#include "db/products.h"

namespace kesto {

// Compile-time tables that tie the catalogue's C++ structs to their wire keys, from the full
// product down to stock rows. Products appear in several shapes of different width, each with a
// tuple of its own, so a member shared by several shapes is named once per shape. The page record
// wraps rows under items and adds the paging numbers. The constants are static constexpr members,
// which are implicitly inline, so several source files can include this header without duplicate
// definitions.
template <>
struct Wire<Product> {
  static constexpr std::string_view name = "Product";
  // Twelve of these fourteen keys also appear in ProductListItem. The other two, description and
  // initial_stock, do not, so a list row cannot stand in for the full record when a product is
  // edited.
  static constexpr auto fields = std::tuple{field("id", &Product::id),
                                            field("barcode", &Product::barcode),
                                            field("name", &Product::name),
                                            field("sale_price", &Product::sale_price),
                                            field("cost_price", &Product::cost_price),
                                            field("brand", &Product::brand),
                                            field("supplier_id", &Product::supplier_id),
                                            field("category_id", &Product::category_id),
                                            field("description", &Product::description),
                                            field("unit", &Product::unit),
                                            field("min_stock", &Product::min_stock),
                                            field("is_active", &Product::is_active),
                                            field("is_bulk", &Product::is_bulk),
                                            field("initial_stock", &Product::initial_stock)};
};

// A product cut down to three values. Cost, unit, category and stock have no key here, so whatever
// they become is settled outside this record.
template <>
struct Wire<QuickProduct> {
  static constexpr std::string_view name = "QuickProduct";
  static constexpr auto fields =
      std::tuple{field("name", &QuickProduct::name), field("barcode", &QuickProduct::barcode),
                 field("sale_price", &QuickProduct::sale_price)};
};

// The short product row of searches and barcode matches; a list row
// carries the same fields first, then more.
template <>
struct Wire<ProductSearchItem> {
  static constexpr std::string_view name = "ProductSearchItem";
  // The order counts: these eight keys open the list row's tuple in the same sequence. Insert a
  // key here, say after name, and the same insertion is needed in ProductListItem to keep the
  // shared start.
  static constexpr auto fields =
      std::tuple{field("id", &ProductSearchItem::id),
                 field("barcode", &ProductSearchItem::barcode),
                 field("name", &ProductSearchItem::name),
                 field("sale_price", &ProductSearchItem::sale_price),
                 field("cost_price", &ProductSearchItem::cost_price),
                 field("unit", &ProductSearchItem::unit),
                 field("is_bulk", &ProductSearchItem::is_bulk),
                 field("stock_quantity", &ProductSearchItem::stock_quantity)};
};

// Sixteen keys: the eight of ProductSearchItem, then eight more. Category and supplier come as
// both id and name, so a row can be shown without a second lookup and still refer to its record.
template <>
struct Wire<ProductListItem> {
  static constexpr std::string_view name = "ProductListItem";
  // Add new keys after stock_quantity, not among the first eight, or the start shared with
  // ProductSearchItem is lost.
  static constexpr auto fields =
      std::tuple{field("id", &ProductListItem::id),
                 field("barcode", &ProductListItem::barcode),
                 field("name", &ProductListItem::name),
                 field("sale_price", &ProductListItem::sale_price),
                 field("cost_price", &ProductListItem::cost_price),
                 field("unit", &ProductListItem::unit),
                 field("is_bulk", &ProductListItem::is_bulk),
                 field("stock_quantity", &ProductListItem::stock_quantity),
                 field("brand", &ProductListItem::brand),
                 field("category_name", &ProductListItem::category_name),
                 field("category_id", &ProductListItem::category_id),
                 field("supplier_id", &ProductListItem::supplier_id),
                 field("supplier_name", &ProductListItem::supplier_name),
                 field("is_active", &ProductListItem::is_active),
                 field("min_stock", &ProductListItem::min_stock),
                 field("created_at", &ProductListItem::created_at)};
};

// The same four keys, in the same order, as the pages of sales, cash sessions and purchase orders,
// so one reader can handle the paging numbers of them all.
template <>
struct Wire<ProductPage> {
  static constexpr std::string_view name = "ProductPage";
  static constexpr auto fields =
      std::tuple{field("items", &ProductPage::items), field("total", &ProductPage::total),
                 field("page", &ProductPage::page), field("per_page", &ProductPage::per_page)};
};

template <>
struct Wire<Category> {
  // This constant names the record type. It is unrelated to the "name" key below, which carries
  // the category's own name.
  static constexpr std::string_view name = "Category";
  static constexpr auto fields =
      std::tuple{field("id", &Category::id), field("name", &Category::name)};
};

// The stock figure is sent as new_quantity, a resulting amount and not a change. If stock stands
// at 10 and 7 were counted, the value to send is 7, not -3.
template <>
struct Wire<ConciliationInput> {
  static constexpr std::string_view name = "ConciliationInput";
  static constexpr auto fields = std::tuple{field("product_id", &ConciliationInput::product_id),
                                            field("new_quantity", &ConciliationInput::new_quantity),
                                            field("reason", &ConciliationInput::reason)};
};

// Carries the quantity and min_stock together, so a shortfall can be worked out from the row
// alone: quantity 2 against min_stock 5 is 3 short.
template <>
struct Wire<LowStockItem> {
  static constexpr std::string_view name = "LowStockItem";
  static constexpr auto fields = std::tuple{
      field("product_id", &LowStockItem::product_id),
      field("product_name", &LowStockItem::product_name), field("barcode", &LowStockItem::barcode),
      field("quantity", &LowStockItem::quantity), field("min_stock", &LowStockItem::min_stock)};
};

// Has the keys of LowStockItem except min_stock. The product's key is product_id, not id as in the
// product rows, so code that reads both kinds must not mix them up.
template <>
struct Wire<NegativeStockItem> {
  static constexpr std::string_view name = "NegativeStockItem";
  static constexpr auto fields = std::tuple{field("product_id", &NegativeStockItem::product_id),
                                            field("product_name", &NegativeStockItem::product_name),
                                            field("barcode", &NegativeStockItem::barcode),
                                            field("quantity", &NegativeStockItem::quantity)};
};

}  // namespace kesto
