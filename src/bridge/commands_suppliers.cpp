// Commands of suppliers and purchase orders: the supplier directory, product
// links, purchases and their payments. Bodies live in db/suppliers and
// db/purchases.
#include "bridge/command_table.h"
#include "bridge/wire_suppliers.h"

namespace kesto {

namespace {

using namespace command_names;

// A row's param entries follow the order of its lambda's parameters after app, and they match by
// position: the lambda's id is filled from "supplierId" in get_supplier_products. Renaming a
// lambda parameter changes nothing for the page, while renaming a key does. Since each row is
// ordinary, the dispatcher runs it on the caller's thread under one mutex, so a slow body holds up
// the caller and the other ordinary commands.
constexpr Command kSupplierCommands[] = {
    command(
        "list_suppliers", CommandMode::ordinary,
        [](const AppContext& app, optional<bool> include_inactive) {
          // An absent or null flag arrives as an empty optional and counts as false, so only an
          // explicit true asks for inactive suppliers.
          return list_suppliers(app, include_inactive.value_or(false));
        },
        param<optional<bool>>("includeInactive")),
    command(
        "get_supplier", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_supplier(app, id); },
        param<int64_t>("id")),
    command(
        "create_supplier", CommandMode::ordinary,
        [](const AppContext& app, const Supplier& supplier) {
          // The returned value becomes the call's answer. The update row below returns nothing, so
          // its caller learns only success or an error text.
          return create_supplier(app, supplier);
        },
        param<Supplier>("supplier")),
    command(
        "update_supplier", CommandMode::ordinary,
        [](const AppContext& app, const Supplier& supplier) { update_supplier(app, supplier); },
        param<Supplier>("supplier")),
    // Only deactivates: suppliers are never removed.
    command(
        "delete_supplier", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { set_supplier_active(app, id, false); },
        param<int64_t>("id")),
    command(
        "activate_supplier", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { set_supplier_active(app, id, true); },
        param<int64_t>("id")),
    command(
        "get_supplier_products", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_supplier_products(app, id); },
        param<int64_t>("supplierId")),
    command(
        "link_supplier_product", CommandMode::ordinary,
        [](const AppContext& app, const LinkSupplierProductInput& input) {
          link_supplier_product(app, input);
        },
        param<LinkSupplierProductInput>("input")),
    command(
        "unlink_supplier_product", CommandMode::ordinary,
        [](const AppContext& app, int64_t supplier_id, int64_t product_id) {
          // Both ids are int64_t, so swapping them here or in the param list would still compile
          // and unlink the wrong pair.
          unlink_supplier_product(app, supplier_id, product_id);
        },
        param<int64_t>("supplierId"), param<int64_t>("productId")),
    command(
        "create_purchase_order", CommandMode::ordinary,
        [](const AppContext& app, const CreatePurchaseOrderInput& input) {
          return create_purchase_order(app, input);
        },
        param<CreatePurchaseOrderInput>("input")),
    command(
        "get_purchase_order", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_purchase_order(app, id); },
        param<int64_t>("id")),
    command(
        "list_purchase_orders", CommandMode::ordinary,
        [](const AppContext& app, optional<int64_t> page, optional<int64_t> per_page,
           optional<int64_t> supplier_id) {
          PurchaseOrderQuery q;
          // The defaults replace only a missing or null value: {"supplierId": 7} gives page 1, 20
          // per page and supplier 7, while a page of 0 sent by the caller is passed on as 0.
          q.page = page.value_or(1);
          q.per_page = per_page.value_or(20);
          // Stays optional, so the query can tell "no supplier given" from a particular id.
          q.supplier_id = supplier_id;
          return list_purchase_orders(app, q);
        },
        param<optional<int64_t>>("page"), param<optional<int64_t>>("perPage"),
        param<optional<int64_t>>("supplierId")),
    command(
        "update_payment_status", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, double amount_paid) {
          update_payment_status(app, id, amount_paid);
        },
        param<int64_t>("id"), param<double>("amountPaid")),
    command("get_pending_payments", CommandMode::ordinary,
            [](const AppContext& app) { return get_pending_payments(app); }),
};

}  // namespace

std::span<const Command> suppliers_commands() {
  // The span views the static array without copying it and takes its length from it, so a new row
  // needs no count updated.
  return kSupplierCommands;
}

}  // namespace kesto
