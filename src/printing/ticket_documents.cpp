/*
 * Copies a stored sale, a cash session or fixed sample figures into the plain structs that the
 * layout code turns into lines. Each builder does its reading through the query functions and
 * returns a value holding only text and numbers, so laying it out needs no database. Texts go over
 * as they were read: wrapping them and replacing control characters is left to the layout.
 * Timestamps are the exception, cut here to the minute.
 */
#include "printing/ticket_documents.h"

#include <exception>

#include "db/cash.h"
#include "db/connection.h"
#include "db/customers.h"
#include "db/sales.h"
#include "db/store.h"

namespace kesto {

namespace {

// Timestamps are printed to the minute: "2026-03-01 18:05".
constexpr std::size_t kStampChars = 16;

}  // namespace

TicketData build_sale_ticket(const AppContext& app, std::int64_t sale_id,
                             const AppSettings& settings) {
  const std::optional<Sale> sale = get_sale_detail(app, sale_id);
  if (!sale) throw CommandError(kNoSuchSale);
  const std::optional<Store> store = get_store(app);

  TicketData d;
  if (store) {
    d.store_name = store->name;
    d.store_address = store->address;
    d.store_phone = store->phone;
  }
  if (sale->customer_id) {
    // The balance is a courtesy line: a failure to read it never stops the
    // ticket.
    try {
      // Opening the connection belongs inside the try as well: a database that cannot be opened at
      // this point costs the balance line, not the ticket.
      Db db = open_db(app);
      d.customer_balance = customer_balance(db, *sale->customer_id);
    } catch (const std::exception&) {
      d.customer_balance.reset();
    }
  }
  // A sale without a folio is identified by its id: 42 prints as "#42".
  d.folio = sale->folio ? *sale->folio : "#" + std::to_string(sale->id);
  d.date = first_chars(sale->created_at, kStampChars);
  d.cashier = sale->cashier_name;
  d.items.reserve(sale->items.size());
  // The values are matched to TicketItem by position, and four of them are doubles, so a changed
  // order would still compile and print wrong amounts.
  for (const SaleItem& item : sale->items)
    d.items.push_back(
        {item.item_name, item.quantity, item.unit_price, item.discount, item.line_total});
  d.payment_method = sale->payment_method;
  d.subtotal = sale->subtotal;
  d.discount_total = sale->discount_total;
  d.total = sale->total;
  d.amount_received = sale->amount_received;
  d.change_given = sale->change_given;
  d.customer_name = sale->customer_name;
  d.header = settings.printer_header;
  d.footer = settings.printer_footer;
  return d;
}

TicketData sample_ticket_data(const AppContext& app, const std::optional<std::string>& header,
                              const std::optional<std::string>& footer) {
  const std::optional<Store> store = get_store(app);
  Db db = open_db(app);
  const std::string now = local_time_now(db);

  TicketData d;
  d.store_name = store ? store->name : "Mi tienda";
  if (store) {
    d.store_address = store->address;
    d.store_phone = store->phone;
  }
  d.folio = "PRUEBA";
  d.date = first_chars(now, kStampChars);
  d.cashier = "Prueba de impresión";
  // The first name has 36 characters, so it wraps on 32-column paper and fits on 48. The second
  // item shows a discount: 0.25 x 120.00 = 30.00, less 5.00 = 25.00.
  d.items = {{"Café de olla con canela y piloncillo", 2, 18.50, 0, 37.00},
             {"Jamón de pierna (granel)", 0.25, 120.00, 5.00, 25.00}};
  d.payment_method = "cash";
  // Typed by hand to agree with the items: 37.00 + 30.00 = 67.00 before the discount, 62.00 after
  // it, and 38.00 back from 100.00. Change them together.
  d.subtotal = 67.00;
  d.discount_total = 5.00;
  d.total = 62.00;
  d.amount_received = 100.00;
  d.change_given = 38.00;
  d.header = header;
  d.footer = footer;
  return d;
}

CashSessionTicket build_cash_session_ticket(const AppContext& app, std::int64_t session_id,
                                            const AppSettings& settings) {
  const SessionSummary summary = get_session_summary(app, session_id);
  const CashRegisterSession& s = summary.session;
  const std::optional<Store> store = get_store(app);

  CashSessionTicket t;
  t.sales_by_method = session_sales_by_method(app, session_id);
  // An amount stored with the session wins over a new calculation, which runs only when there is
  // none.
  t.expected_amount =
      s.expected_amount ? *s.expected_amount : session_expected_amount(app, session_id);
  t.store_name = store ? store->name : "";
  t.header = settings.printer_header;
  t.footer = settings.printer_footer;
  t.session_id = s.id;
  t.cashier = s.cashier_name;
  t.opened_at = first_chars(s.opened_at, kStampChars);
  if (s.closed_at) t.closed_at = first_chars(*s.closed_at, kStampChars);
  t.opening_amount = s.opening_amount;
  t.total_entries = summary.total_entries;
  t.total_withdrawals = summary.total_withdrawals;
  t.credit_down_payments = summary.credit_down_payments;
  t.customer_payments_cash = summary.customer_payments_cash;
  // These two stay optional: without a value the layout leaves out their lines instead of printing
  // zero.
  t.counted_amount = s.closing_amount;
  t.difference = s.difference;
  return t;
}

}  // namespace kesto
