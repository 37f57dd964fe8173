// Commands of the catalogue: products, searches, categories, stock and
// product pictures.
#include "bridge/command_table.h"
#include "bridge/wire_catalog.h"
#include "images/product_images.h"

namespace kesto {

namespace {

using namespace command_names;

// Within a row, the param list must follow the order of the body's parameters, since values are
// matched by position: two of the same type swapped would still compile. The keys are what the
// page sends and may differ from the C++ names, as "salePrice" does from price. A body that
// returns nothing answers "null"; one that returns a value has it written as JSON.
// activate_product and deactivate_product share one service function and differ only in the flag
// they pass.
constexpr Command kCatalogCommands[] = {
    // Products
    command(
        "get_product", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_product(app, id); },
        param<int64_t>("id")),
    command(
        "create_product", CommandMode::ordinary,
        [](const AppContext& app, const Product& product) { return create_product(app, product); },
        param<Product>("product")),
    command(
        "update_product", CommandMode::ordinary,
        [](const AppContext& app, const Product& product) { update_product(app, product); },
        param<Product>("product")),
    command(
        "quick_create_product", CommandMode::ordinary,
        [](const AppContext& app, const QuickProduct& product) {
          // The record was read in full before the body runs, so a bad field has already answered
          // the call and nothing is created.
          return quick_create_product(app, product);
        },
        param<QuickProduct>("product")),
    command(
        "activate_product", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { set_product_active(app, id, true); },
        param<int64_t>("id")),
    command(
        "deactivate_product", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { set_product_active(app, id, false); },
        param<int64_t>("id")),
    command(
        "quick_update_price", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, double price) { quick_update_price(app, id, price); },
        param<int64_t>("id"), param<double>("salePrice")),
    // Lists and searches; defaults apply to absent and null alike.
    command(
        "list_products", CommandMode::ordinary,
        [](const AppContext& app, optional<int64_t> page, optional<int64_t> per_page,
           optional<string> search, optional<int64_t> category_id, optional<bool> active_only) {
          // All five parameters are optional, so a call with no keys is valid and gets page 1 of
          // 50 active products.
          ProductListQuery q;
          q.page = page.value_or(1);
          q.per_page = per_page.value_or(50);
          // The body owns its copy of the text, so it can be moved on; an empty optional stays
          // empty and reaches the query as no search.
          q.search = std::move(search);
          q.category_id = category_id;
          // Absent means true here: the page has to send false explicitly to lift the restriction.
          q.active_only = active_only.value_or(true);
          return list_products(app, q);
        },
        param<optional<int64_t>>("page"), param<optional<int64_t>>("perPage"),
        param<optional<string>>("search"), param<optional<int64_t>>("categoryId"),
        param<optional<bool>>("activeOnly")),
    command(
        "search_products", CommandMode::ordinary,
        [](const AppContext& app, const string& query, optional<int64_t> limit) {
          // Only the limit has a default; a missing or null query is refused before the body runs.
          return search_products(app, query, limit.value_or(20));
        },
        param<string>("query"), param<optional<int64_t>>("limit")),
    command(
        "find_product_by_barcode", CommandMode::ordinary,
        [](const AppContext& app, const string& barcode) {
          // The barcode must arrive as a JSON string: a bare number is refused, and text keeps any
          // leading zeros.
          return find_product_by_barcode(app, barcode);
        },
        param<string>("barcode")),
    // Stock
    command(
        "quick_update_stock", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, double quantity, const string& reason) {
          // The quantity is read as a double, so 3 and 2.5 are both accepted, while an id of 2.5
          // is refused. The reason is required, though an empty string passes the reader.
          quick_update_stock(app, id, quantity, reason);
        },
        param<int64_t>("id"), param<double>("newQuantity"), param<string>("reason")),
    command(
        "conciliate_stock", CommandMode::ordinary,
        [](const AppContext& app, const ConciliationInput& input) { conciliate_stock(app, input); },
        param<ConciliationInput>("input")),
    command("get_low_stock", CommandMode::ordinary,
            [](const AppContext& app) { return get_low_stock(app); }),
    command("get_negative_stock", CommandMode::ordinary,
            [](const AppContext& app) { return get_negative_stock(app); }),
    // Categories
    command("list_categories", CommandMode::ordinary,
            [](const AppContext& app) { return list_categories(app); }),
    command(
        "create_category", CommandMode::ordinary,
        [](const AppContext& app, const string& name) { return create_category(app, name); },
        param<string>("name")),
    command(
        "update_category", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, const string& name) {
          // Returns nothing, so the page gets "null", unlike create_category, whose result is sent
          // back.
          update_category(app, id, name);
        },
        param<int64_t>("id"), param<string>("name")),
    command(
        "delete_category", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { delete_category(app, id); }, param<int64_t>("id")),
    // Pictures
    command(
        "get_product_image", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_product_image(app, id); },
        param<int64_t>("productId")),
    command(
        "save_product_image", CommandMode::async,
        [](const AppContext& app, int64_t id, const string& url) {
          // The row is async, so this runs on the worker pool and may overlap other commands,
          // including another save for the same product. The reply is made only after the call
          // returns.
          save_product_image(app, id, url);
        },
        param<int64_t>("productId"), param<string>("url")),
};

}  // namespace

// The rows are contributed unsorted; the order above is for reading only, as the full table is
// sorted by name when it is put together.
std::span<const Command> catalog_commands() {
  // The span points at an array of static storage, so it stays valid after the return.
  return kCatalogCommands;
}

}  // namespace kesto
