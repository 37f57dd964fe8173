// Commands of the sales subsystem: sales, the cash register and customer
// credit, with the readers of their input records and the writers of their
// results. Bodies live in db/sales*, db/cash and db/customer*.
#include "bridge/command_table.h"
#include "db/cash.h"
#include "db/customers.h"
#include "db/sales.h"
#include "db/sales_reports.h"

namespace kesto {

template <>
struct RecordTraits<SaleItemInput> {
  static constexpr std::string_view name = "SaleItemInput";
  static constexpr std::size_t fields = 9;
  static SaleItemInput read(RecordReader& r) {
    SaleItemInput i;
    i.product_id = r.optional<std::int64_t>("product_id");
    i.item_name = r.required<std::string>("item_name");
    i.item_barcode = r.optional<std::string>("item_barcode");
    i.item_unit = r.required<std::string>("item_unit");
    i.quantity = r.required<double>("quantity");
    i.unit_price = r.required<double>("unit_price");
    i.unit_cost = r.optional<double>("unit_cost");
    i.discount = r.required<double>("discount");
    i.is_generic = r.required<bool>("is_generic");
    return i;
  }
};

template <>
struct RecordTraits<CreateSaleInput> {
  static constexpr std::string_view name = "CreateSaleInput";
  static constexpr std::size_t fields = 8;
  static CreateSaleInput read(RecordReader& r) {
    CreateSaleInput s;
    s.payment_method = r.required<std::string>("payment_method");
    s.amount_received = r.optional<double>("amount_received");
    s.payment_reference = r.optional<std::string>("payment_reference");
    s.customer_info = r.optional<std::string>("customer_info");
    s.customer_id = r.optional<std::int64_t>("customer_id");
    s.user_id = r.optional<std::int64_t>("user_id");
    s.items = r.required<std::vector<SaleItemInput>>("items");
    s.notes = r.optional<std::string>("notes");
    return s;
  }
};

template <>
struct RecordTraits<OpenSessionInput> {
  static constexpr std::string_view name = "OpenSessionInput";
  static constexpr std::size_t fields = 2;
  static OpenSessionInput read(RecordReader& r) {
    OpenSessionInput s;
    s.opening_amount = r.required<double>("opening_amount");
    s.cashier_name = r.required<std::string>("cashier_name");
    return s;
  }
};

template <>
struct RecordTraits<CloseSessionInput> {
  static constexpr std::string_view name = "CloseSessionInput";
  static constexpr std::size_t fields = 2;
  static CloseSessionInput read(RecordReader& r) {
    CloseSessionInput s;
    s.closing_amount = r.required<double>("closing_amount");
    s.notes = r.optional<std::string>("notes");
    return s;
  }
};

template <>
struct RecordTraits<CashMovement> {
  static constexpr std::string_view name = "CashMovement";
  static constexpr std::size_t fields = 6;
  static CashMovement read(RecordReader& r) {
    CashMovement m;
    m.id = r.optional<std::int64_t>("id");
    m.session_id = r.required<std::int64_t>("session_id");
    m.movement_type = r.required<std::string>("movement_type");
    m.amount = r.required<double>("amount");
    m.reason = r.required<std::string>("reason");
    m.created_at = r.optional<std::string>("created_at");
    return m;
  }
};

template <>
struct RecordTraits<CustomerInput> {
  static constexpr std::string_view name = "CustomerInput";
  static constexpr std::size_t fields = 6;
  static CustomerInput read(RecordReader& r) {
    CustomerInput c;
    c.id = r.optional<std::int64_t>("id");
    c.name = r.required<std::string>("name");
    c.phone = r.optional<std::string>("phone");
    c.notes = r.optional<std::string>("notes");
    c.credit_limit = r.optional<double>("credit_limit");
    c.is_active = r.required<bool>("is_active");
    return c;
  }
};

template <>
struct RecordTraits<CustomerPaymentInput> {
  static constexpr std::string_view name = "CustomerPaymentInput";
  static constexpr std::size_t fields = 5;
  static CustomerPaymentInput read(RecordReader& r) {
    CustomerPaymentInput p;
    p.customer_id = r.required<std::int64_t>("customer_id");
    p.amount = r.required<double>("amount");
    p.payment_method = r.required<std::string>("payment_method");
    p.reference = r.optional<std::string>("reference");
    p.notes = r.optional<std::string>("notes");
    return p;
  }
};

namespace {

Json sale_item_json(const SaleItem& i) {
  return Json{{"id", i.id},
              {"item_name", i.item_name},
              {"item_barcode", opt_json(i.item_barcode)},
              {"quantity", i.quantity},
              {"unit_price", i.unit_price},
              {"discount", i.discount},
              {"line_total", i.line_total},
              {"is_generic", i.is_generic}};
}

Json sale_json(const Sale& s) {
  Json items = Json::array();
  for (const SaleItem& i : s.items) items.push_back(sale_item_json(i));
  return Json{{"id", s.id},
              {"folio", opt_json(s.folio)},
              {"subtotal", s.subtotal},
              {"discount_total", s.discount_total},
              {"total", s.total},
              {"payment_method", s.payment_method},
              {"amount_received", opt_json(s.amount_received)},
              {"change_given", opt_json(s.change_given)},
              {"payment_reference", opt_json(s.payment_reference)},
              {"customer_info", opt_json(s.customer_info)},
              {"customer_id", opt_json(s.customer_id)},
              {"customer_name", opt_json(s.customer_name)},
              {"status", s.status},
              {"cancelled_by", opt_json(s.cancelled_by)},
              {"cashier_name", s.cashier_name},
              {"created_at", s.created_at},
              {"items", std::move(items)}};
}

Json sales_json(const std::vector<Sale>& sales) {
  Json out = Json::array();
  for (const Sale& s : sales) out.push_back(sale_json(s));
  return out;
}

template <class T, class F>
Json page_json(const Page<T>& p, F item_json) {
  Json items = Json::array();
  for (const T& i : p.items) items.push_back(item_json(i));
  return Json{
      {"items", std::move(items)}, {"total", p.total}, {"page", p.page}, {"per_page", p.per_page}};
}

Json create_sale_result_json(const CreateSaleResult& r) {
  return Json{{"id", r.id},
              {"folio", r.folio},
              {"subtotal", r.subtotal},
              {"discount_total", r.discount_total},
              {"total", r.total},
              {"change_given", opt_json(r.change_given)},
              {"created_at", r.created_at}};
}

Json session_json(const CashRegisterSession& s) {
  return Json{{"id", s.id},
              {"opened_at", s.opened_at},
              {"closed_at", opt_json(s.closed_at)},
              {"opening_amount", s.opening_amount},
              {"closing_amount", opt_json(s.closing_amount)},
              {"expected_amount", opt_json(s.expected_amount)},
              {"difference", opt_json(s.difference)},
              {"cashier_name", s.cashier_name},
              {"notes", opt_json(s.notes)},
              {"status", s.status}};
}

Json movement_json(const CashMovement& m) {
  return Json{
      {"id", opt_json(m.id)}, {"session_id", m.session_id}, {"movement_type", m.movement_type},
      {"amount", m.amount},   {"reason", m.reason},         {"created_at", opt_json(m.created_at)}};
}

Json session_summary_json(const SessionSummary& s) {
  Json movements = Json::array();
  for (const CashMovement& m : s.movements) movements.push_back(movement_json(m));
  return Json{{"session", session_json(s.session)},
              {"total_sales_cash", s.total_sales_cash},
              {"total_entries", s.total_entries},
              {"total_withdrawals", s.total_withdrawals},
              {"credit_down_payments", s.credit_down_payments},
              {"customer_payments_cash", s.customer_payments_cash},
              {"movements", std::move(movements)}};
}

Json session_list_item_json(const CashSessionListItem& i) {
  return Json{{"id", i.id},
              {"cashier_name", i.cashier_name},
              {"opened_at", i.opened_at},
              {"closed_at", opt_json(i.closed_at)},
              {"opening_amount", i.opening_amount},
              {"closing_amount", opt_json(i.closing_amount)},
              {"expected_amount", opt_json(i.expected_amount)},
              {"difference", opt_json(i.difference)},
              {"total_sales", i.total_sales},
              {"status", i.status}};
}

Json customer_json(const Customer& c) {
  return Json{{"id", c.id},
              {"name", c.name},
              {"phone", opt_json(c.phone)},
              {"notes", opt_json(c.notes)},
              {"credit_limit", opt_json(c.credit_limit)},
              {"is_active", c.is_active}};
}

Json customer_with_balance_json(const CustomerWithBalance& c) {
  return Json{{"id", c.id},
              {"name", c.name},
              {"phone", opt_json(c.phone)},
              {"notes", opt_json(c.notes)},
              {"credit_limit", opt_json(c.credit_limit)},
              {"is_active", c.is_active},
              {"balance", c.balance}};
}

Json customers_json(const std::vector<CustomerWithBalance>& list) {
  Json out = Json::array();
  for (const auto& c : list) out.push_back(customer_with_balance_json(c));
  return out;
}

Json customer_page_json(const CustomerPage& p) {
  return Json{{"items", customers_json(p.items)},
              {"total", p.total},
              {"page", p.page},
              {"per_page", p.per_page},
              {"total_debt", p.total_debt}};
}

Json account_json(const CustomerAccount& a) {
  Json entries = Json::array();
  for (const AccountEntry& e : a.entries) {
    entries.push_back(Json{{"kind", e.kind},
                           {"id", e.id},
                           {"date", e.date},
                           {"folio", opt_json(e.folio)},
                           {"amount", e.amount},
                           {"balance_after", e.balance_after},
                           {"method", opt_json(e.method)},
                           {"note", opt_json(e.note)}});
  }
  return Json{{"customer", customer_with_balance_json(a.customer)},
              {"entries", std::move(entries)}};
}

Json receivables_json(const ReceivablesSummary& r) {
  return Json{{"total_debt", r.total_debt},
              {"debtor_count", r.debtor_count},
              {"top", customers_json(r.top)}};
}

Json sales_summary_json(const SalesSummary& s) {
  const PaymentBreakdown& b = s.payment_breakdown;
  return Json{{"total_sales", s.total_sales},
              {"total_revenue", s.total_revenue},
              {"total_cancelled", s.total_cancelled},
              {"total_discount", s.total_discount},
              {"average_ticket", s.average_ticket},
              {"payment_breakdown", Json{{"cash", b.cash},
                                         {"card", b.card},
                                         {"transfer", b.transfer},
                                         {"terminal", b.terminal},
                                         {"mixed", b.mixed},
                                         {"credit", b.credit}}}};
}

constexpr Command kCommands[] = {
    // Sales.
    {"create_sale", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return create_sale_result_json(create_sale(app, a.record<CreateSaleInput>("input")));
     }},
    {"cancel_sale", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto sale_id = a.i64("saleId");
       const auto reason = a.text("reason");
       const auto cancelled_by = a.opt_text("cancelledBy");
       cancel_sale(app, sale_id, reason, cancelled_by);
       return unit();
     }},
    {"list_sales", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       SaleListQuery q;
       q.page = a.i64("page");
       q.per_page = a.i64("perPage");
       q.date_from = a.opt_text("dateFrom");
       q.date_to = a.opt_text("dateTo");
       q.status_filter = a.opt_text("statusFilter");
       q.search = a.opt_text("search");
       return page_json(list_sales(app, q), sale_json);
     }},
    {"get_sale_detail", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto sale = get_sale_detail(app, a.i64("id"));
       return sale ? sale_json(*sale) : Json(nullptr);
     }},
    {"get_today_sales", CommandMode::ordinary,
     [](const AppContext& app, const Args&) { return sales_json(get_today_sales(app)); }},
    // Reports.
    {"get_sales_summary", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto from = a.text("dateFrom");
       const auto to = a.text("dateTo");
       return sales_summary_json(get_sales_summary(app, from, to));
     }},
    {"get_top_products", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto from = a.text("dateFrom");
       const auto to = a.text("dateTo");
       const auto limit = a.i64("limit");
       Json out = Json::array();
       for (const TopProduct& p : get_top_products(app, from, to, limit)) {
         out.push_back(Json{{"product_name", p.product_name},
                            {"total_quantity_sold", p.total_quantity_sold},
                            {"total_revenue", p.total_revenue},
                            {"times_sold", p.times_sold}});
       }
       return out;
     }},
    {"get_hourly_sales", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       Json out = Json::array();
       for (const HourlySales& h : get_hourly_sales(app, a.text("date")))
         out.push_back(Json{{"hour", h.hour}, {"sale_count", h.sale_count}, {"total", h.total}});
       return out;
     }},
    // Cash register.
    {"get_open_session", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       const auto s = get_open_session(app);
       return s ? session_json(*s) : Json(nullptr);
     }},
    {"open_cash_session", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return session_json(open_cash_session(app, a.record<OpenSessionInput>("input")));
     }},
    {"close_cash_session", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("sessionId");
       const auto input = a.record<CloseSessionInput>("input");
       return session_json(close_cash_session(app, id, input));
     }},
    {"add_cash_movement", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return movement_json(add_cash_movement(app, a.record<CashMovement>("movement")));
     }},
    {"get_session_summary", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return session_summary_json(get_session_summary(app, a.i64("sessionId")));
     }},
    {"list_cash_sessions", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto page = a.i64("page");
       const auto per_page = a.i64("perPage");
       return page_json(list_cash_sessions(app, page, per_page), session_list_item_json);
     }},
    // Customers.
    {"list_customers", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       CustomerListQuery q;
       q.page = a.opt_i64("page").value_or(1);
       q.per_page = a.opt_i64("perPage").value_or(50);
       q.search = a.opt_text("search");
       q.only_debtors = a.opt_bool("onlyDebtors").value_or(false);
       q.include_inactive = a.opt_bool("includeInactive").value_or(false);
       return customer_page_json(list_customers(app, q));
     }},
    {"get_customer", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto c = get_customer(app, a.i64("id"));
       return c ? customer_json(*c) : Json(nullptr);
     }},
    {"create_customer", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return customer_with_balance_json(create_customer(app, a.record<CustomerInput>("customer")));
     }},
    {"update_customer", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       update_customer(app, a.record<CustomerInput>("customer"));
       return unit();
     }},
    {"set_customer_active", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       const auto active = a.boolean("active");
       set_customer_active(app, id, active);
       return unit();
     }},
    {"get_customer_account", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return account_json(get_customer_account(app, a.i64("customerId")));
     }},
    {"record_customer_payment", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       record_customer_payment(app, a.record<CustomerPaymentInput>("input"));
       return unit();
     }},
    {"get_receivables_summary", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       return receivables_json(get_receivables_summary(app));
     }},
};

}  // namespace

std::span<const Command> sales_commands() {
  return kCommands;
}

}  // namespace kesto
