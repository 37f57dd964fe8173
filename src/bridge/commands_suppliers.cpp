// Commands of the suppliers and purchase orders subsystem, with the readers
// of Supplier, LinkSupplierProductInput, CreatePurchaseOrderInput and its
// lines, and the writers of their results. Bodies live in db/suppliers and
// db/purchases.
#include "bridge/command_table.h"
#include "db/purchases.h"
#include "db/suppliers.h"

namespace kesto {

template <>
struct RecordTraits<Supplier> {
  static constexpr std::string_view name = "Supplier";
  static constexpr std::size_t fields = 8;
  static Supplier read(RecordReader& r) {
    Supplier s;
    s.id = r.optional<std::int64_t>("id");
    s.name = r.required<std::string>("name");
    s.contact_name = r.optional<std::string>("contact_name");
    s.contact_phone = r.optional<std::string>("contact_phone");
    s.visit_day = r.optional<std::string>("visit_day");
    s.payment_terms = r.optional<std::string>("payment_terms");
    s.notes = r.optional<std::string>("notes");
    s.is_active = r.required<bool>("is_active");
    return s;
  }
};

template <>
struct RecordTraits<LinkSupplierProductInput> {
  static constexpr std::string_view name = "LinkSupplierProductInput";
  static constexpr std::size_t fields = 4;
  static LinkSupplierProductInput read(RecordReader& r) {
    LinkSupplierProductInput l;
    l.supplier_id = r.required<std::int64_t>("supplier_id");
    l.product_id = r.required<std::int64_t>("product_id");
    l.supplier_cost = r.optional<double>("supplier_cost");
    l.supplier_sku = r.optional<std::string>("supplier_sku");
    return l;
  }
};

template <>
struct RecordTraits<PurchaseOrderItemInput> {
  static constexpr std::string_view name = "PurchaseOrderItemInput";
  static constexpr std::size_t fields = 4;
  static PurchaseOrderItemInput read(RecordReader& r) {
    PurchaseOrderItemInput i;
    i.product_id = r.optional<std::int64_t>("product_id");
    i.product_name = r.required<std::string>("product_name");
    i.quantity = r.required<double>("quantity");
    i.cost_price = r.required<double>("cost_price");
    return i;
  }
};

template <>
struct RecordTraits<CreatePurchaseOrderInput> {
  static constexpr std::string_view name = "CreatePurchaseOrderInput";
  static constexpr std::size_t fields = 6;
  static CreatePurchaseOrderInput read(RecordReader& r) {
    CreatePurchaseOrderInput o;
    o.supplier_id = r.optional<std::int64_t>("supplier_id");
    o.supplier_name = r.optional<std::string>("supplier_name");
    o.payment_method = r.optional<std::string>("payment_method");
    o.amount_paid = r.required<double>("amount_paid");
    o.notes = r.optional<std::string>("notes");
    o.items = r.required<std::vector<PurchaseOrderItemInput>>("items");
    return o;
  }
};

namespace {

Json supplier_json(const Supplier& s) {
  return Json{{"id", opt_json(s.id)},
              {"name", s.name},
              {"contact_name", opt_json(s.contact_name)},
              {"contact_phone", opt_json(s.contact_phone)},
              {"visit_day", opt_json(s.visit_day)},
              {"payment_terms", opt_json(s.payment_terms)},
              {"notes", opt_json(s.notes)},
              {"is_active", s.is_active}};
}

Json supplier_list_item_json(const SupplierListItem& s) {
  return Json{{"id", s.id},
              {"name", s.name},
              {"contact_phone", opt_json(s.contact_phone)},
              {"visit_day", opt_json(s.visit_day)},
              {"payment_terms", opt_json(s.payment_terms)},
              {"pending_amount", s.pending_amount},
              {"is_active", s.is_active}};
}

Json supplier_product_json(const SupplierProduct& p) {
  return Json{{"supplier_id", p.supplier_id},
              {"product_id", p.product_id},
              {"product_name", p.product_name},
              {"supplier_cost", opt_json(p.supplier_cost)},
              {"supplier_sku", opt_json(p.supplier_sku)}};
}

Json order_item_json(const PurchaseOrderItem& i) {
  return Json{{"id", i.id},
              {"product_id", opt_json(i.product_id)},
              {"product_name", i.product_name},
              {"quantity", i.quantity},
              {"cost_price", i.cost_price},
              {"line_total", i.line_total}};
}

Json order_json(const PurchaseOrder& o) {
  Json items = Json::array();
  for (const PurchaseOrderItem& i : o.items) items.push_back(order_item_json(i));
  return Json{{"id", o.id},
              {"supplier_id", opt_json(o.supplier_id)},
              {"supplier_name", opt_json(o.supplier_name)},
              {"order_date", o.order_date},
              {"total_amount", o.total_amount},
              {"payment_method", opt_json(o.payment_method)},
              {"payment_status", o.payment_status},
              {"amount_paid", o.amount_paid},
              {"notes", opt_json(o.notes)},
              {"items", std::move(items)}};
}

Json order_list_item_json(const PurchaseOrderListItem& o) {
  return Json{{"id", o.id},
              {"supplier_name", opt_json(o.supplier_name)},
              {"order_date", o.order_date},
              {"total_amount", o.total_amount},
              {"payment_status", o.payment_status},
              {"amount_paid", o.amount_paid},
              {"item_count", o.item_count}};
}

Json pending_payment_json(const PendingPayment& p) {
  return Json{{"supplier_id", p.supplier_id},
              {"supplier_name", p.supplier_name},
              {"total_pending", p.total_pending},
              {"oldest_date", p.oldest_date},
              {"order_count", p.order_count}};
}

template <class T, class F>
Json array_json(const std::vector<T>& rows, F row_json) {
  Json out = Json::array();
  for (const T& r : rows) out.push_back(row_json(r));
  return out;
}

constexpr Command kCommands[] = {
    {"list_suppliers", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return array_json(list_suppliers(app, a.opt_bool("includeInactive").value_or(false)),
                         supplier_list_item_json);
     }},
    {"get_supplier", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto s = get_supplier(app, a.i64("id"));
       return s ? supplier_json(*s) : Json(nullptr);
     }},
    {"create_supplier", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return supplier_json(create_supplier(app, a.record<Supplier>("supplier")));
     }},
    {"update_supplier", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       update_supplier(app, a.record<Supplier>("supplier"));
       return unit();
     }},
    // Only deactivates: suppliers are never removed.
    {"delete_supplier", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       set_supplier_active(app, a.i64("id"), false);
       return unit();
     }},
    {"activate_supplier", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       set_supplier_active(app, a.i64("id"), true);
       return unit();
     }},
    {"get_supplier_products", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return array_json(get_supplier_products(app, a.i64("supplierId")), supplier_product_json);
     }},
    {"link_supplier_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       link_supplier_product(app, a.record<LinkSupplierProductInput>("input"));
       return unit();
     }},
    {"unlink_supplier_product", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto supplier_id = a.i64("supplierId");
       unlink_supplier_product(app, supplier_id, a.i64("productId"));
       return unit();
     }},
    {"create_purchase_order", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return order_json(create_purchase_order(app, a.record<CreatePurchaseOrderInput>("input")));
     }},
    {"get_purchase_order", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto o = get_purchase_order(app, a.i64("id"));
       return o ? order_json(*o) : Json(nullptr);
     }},
    {"list_purchase_orders", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       PurchaseOrderQuery q;
       q.page = a.opt_i64("page").value_or(1);
       q.per_page = a.opt_i64("perPage").value_or(20);
       q.supplier_id = a.opt_i64("supplierId");
       const auto page = list_purchase_orders(app, q);
       return Json{{"items", array_json(page.items, order_list_item_json)},
                   {"total", page.total},
                   {"page", page.page},
                   {"per_page", page.per_page}};
     }},
    {"update_payment_status", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       update_payment_status(app, id, a.f64("amountPaid"));
       return unit();
     }},
    {"get_pending_payments", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       return array_json(get_pending_payments(app), pending_payment_json);
     }},
};

}  // namespace

std::span<const Command> suppliers_commands() {
  return kCommands;
}

}  // namespace kesto
