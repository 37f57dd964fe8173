/*
 * Reads and writes customer rows and works out what each customer owes. One SQL expression for the
 * balance is pasted into the list, the single-customer lookup and the shared select, whose rows
 * read_customer_row turns into structs. Amounts stay unrounded inside SQL and are rounded to cents
 * as they are read out. The functions that take an AppContext open their own connection, while
 * customer_balance works on the caller's, so it can take part in a transaction. Each write is a
 * single statement, and input is validated before the database is opened.
 */
#include "db/customers.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/money.h"
#include "common/text.h"
#include "db/paging.h"

namespace kesto {

// SUM over no rows is NULL, and NULL in a subtraction makes the whole result NULL, so each side
// falls back to 0 by itself. A credit sale of 200 with 50 received, followed by a payment of 30,
// gives 150 - 30 = 120; paying more than is owed gives a negative balance. The outer parentheses
// let the text be followed by a comparison or an alias.
const char* const kCustomerBalanceSql =
    "(COALESCE((SELECT SUM(s.total - COALESCE(s.amount_received, 0)) FROM sale s"
    " WHERE s.customer_id = c.id AND s.payment_method = 'credit' AND s.status = 'completed'), 0)"
    " - COALESCE((SELECT SUM(cp.amount) FROM customer_payment cp"
    " WHERE cp.customer_id = c.id), 0))";

// Reads by position, so the order here must follow the columns of customer_with_balance_select.
// The caller must already have stepped onto a row.
CustomerWithBalance read_customer_row(const Statement& st) {
  return CustomerWithBalance{
      st.get_i64(0),     st.get_text(1), st.get_opt_text(2),        st.get_opt_text(3),
      st.get_opt_f64(4), st.get_bool(5), round_cents(st.get_f64(6))};
}

std::string customer_with_balance_select() {
  // The space after `c` matters: callers append their WHERE or ORDER BY directly to this text.
  return fmt::format(
      "SELECT c.id, c.name, c.phone, c.notes, c.credit_limit, c.is_active, {} AS saldo "
      "FROM customer c ",
      kCustomerBalanceSql);
}

double customer_balance(Db& db, std::int64_t customer_id) {
  Statement st =
      db.prepare(fmt::format("SELECT {} FROM customer c WHERE c.id = ?1", kCustomerBalanceSql));
  st.bind(1, customer_id);
  // The balance expression gives a number even for a customer without sales or payments, so having
  // no row can only mean that the id is unknown.
  if (!st.step()) throw CommandError(kNoSuchCustomer);
  return round_cents(st.get_f64(0));
}

// A name of blanks alone counts as empty. A missing credit limit and a limit of 0 both pass, as
// they mean different things.
void validate_customer_input(const CustomerInput& input) {
  if (trim_view(input.name).empty()) throw CommandError("El cliente necesita un nombre");
  if (input.credit_limit && *input.credit_limit < 0)
    throw CommandError("El límite de crédito no puede ser negativo");
}

CustomerPage list_customers(const AppContext& app, const CustomerListQuery& query) {
  Db db = open_db(app);
  std::vector<std::string> conditions;
  std::optional<std::string> search;
  if (!query.include_inactive) conditions.emplace_back("c.is_active = 1");
  if (query.search && !trim_view(*query.search).empty()) {
    search = trim(*query.search);
    // The parentheses keep the OR together once the conditions are joined with AND. Both uses of
    // ?1 share one bound value.
    conditions.emplace_back("(c.name LIKE '%' || ?1 || '%' OR c.phone LIKE '%' || ?1 || '%')");
  }
  // The count works the balance out once per customer and filters on that
  // value; pasted as a condition too, it would be worked out again.
  std::string base_filter;
  // Must run before the debtor condition is added below: the count applies that condition to `bal`
  // instead, while the page query takes it from `filter`.
  for (const auto& c : conditions) base_filter += (base_filter.empty() ? "WHERE " : " AND ") + c;
  if (query.only_debtors)
    conditions.push_back(fmt::format("{} > {}", kCustomerBalanceSql, kDebtorThreshold));
  std::string filter;
  for (const auto& c : conditions) filter += (filter.empty() ? "WHERE " : " AND ") + c;

  CustomerPage page;
  page.page = query.page;
  page.per_page = query.per_page;
  {
    // Count and debt in one pass over the filtered customers. MATERIALIZED
    // keeps the planner from pasting the balance expression into every place
    // `bal` is named (up to three per customer); the rows are kept and summed
    // in the order the customers were read, as before.
    Statement st = db.prepare(fmt::format(
        "WITH b AS MATERIALIZED (SELECT {} AS bal FROM customer c {}) "
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0) FROM b{}",
        kCustomerBalanceSql, base_filter,
        query.only_debtors ? fmt::format(" WHERE bal > {}", kDebtorThreshold) : ""));
    if (search) st.bind(1, *search);
    if (!st.step()) throw DbError(kNoRows);
    page.total = st.get_i64(0);
    page.total_debt = round_cents(st.get_f64(1));
  }
  // The search text, when there is one, takes ?1, so the limit and offset are ?2 and ?3 with a
  // search and ?1 and ?2 without.
  const int p = search ? 2 : 1;
  Statement st = db.prepare(fmt::format("{}{} ORDER BY c.name LIMIT ?{} OFFSET ?{}",
                                        customer_with_balance_select(), filter, p, p + 1));
  if (search) st.bind(1, *search);
  st.bind(p, query.per_page).bind(p + 1, page_offset(query.page, query.per_page));
  while (st.step()) page.items.push_back(read_customer_row(st));
  return page;
}

std::optional<Customer> get_customer(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  Statement st = db.prepare(
      "SELECT id, name, phone, notes, credit_limit, is_active FROM customer WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return Customer{st.get_i64(0),      st.get_text(1),    st.get_opt_text(2),
                  st.get_opt_text(3), st.get_opt_f64(4), st.get_bool(5)};
}

CustomerWithBalance create_customer(const AppContext& app, const CustomerInput& input) {
  validate_customer_input(input);
  const std::string name = trim(input.name);
  Db db = open_db(app);
  db.prepare(
        "INSERT INTO customer (name, phone, notes, credit_limit, is_active) "
        "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind_all(name, input.phone, input.notes, input.credit_limit, input.is_active)
      .run();
  // Built from the input without reading the row back; a new customer has no sales or payments, so
  // the balance is 0. The rowid must be taken on the connection that did the insert. Any id in the
  // input is ignored.
  return CustomerWithBalance{
      db.last_insert_rowid(), name, input.phone, input.notes, input.credit_limit,
      input.is_active,        0.0};
}

void update_customer(const AppContext& app, const CustomerInput& input) {
  validate_customer_input(input);
  if (!input.id) throw CommandError("Falta el id del cliente");
  Db db = open_db(app);
  db.prepare(
        "UPDATE customer SET name = ?1, phone = ?2, notes = ?3, credit_limit = ?4, "
        "is_active = ?5, updated_at = datetime('now', 'localtime') WHERE id = ?6")
      .bind_all(trim(input.name), input.phone, input.notes, input.credit_limit, input.is_active,
                *input.id)
      .run();
  // SQLite counts each row the WHERE matched, even if its values stay the same, so 0 means that
  // the id does not exist.
  if (db.changes() == 0) throw CommandError(kNoSuchCustomer);
}

void set_customer_active(const AppContext& app, std::int64_t id, bool active) {
  Db db = open_db(app);
  db.prepare(
        "UPDATE customer SET is_active = ?1, updated_at = datetime('now', 'localtime') "
        "WHERE id = ?2")
      .bind_all(active, id)
      .run();
  // Setting the state a customer already has still counts as a change, so repeating the call does
  // not throw.
  if (db.changes() == 0) throw CommandError(kNoSuchCustomer);
}

}  // namespace kesto
