// A customer's account statement, payments on account and the receivables
// summary. Balances come from kCustomerBalanceSql only.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "common/money.h"
#include "db/cash.h"
#include "db/customers.h"

namespace kesto {

// Both halves pick the same rows as kCustomerBalanceSql, so a change to what counts as a credit
// sale has to be made in both places. Each half must give the seven columns in the same order,
// with NULL where it has no value. For equal created_at, kind DESC puts 'sale' before 'payment',
// so a payment stored in the same second as a sale is subtracted after it.
const char* const kAccountEntriesSql =
    "SELECT 'sale' AS kind, id, created_at, folio, total - COALESCE(amount_received, 0) AS "
    "amount, NULL AS method, notes FROM sale "
    "WHERE customer_id = ?1 AND payment_method = 'credit' AND status = 'completed' "
    "UNION ALL "
    "SELECT 'payment', id, created_at, NULL, amount, payment_method, notes "
    "FROM customer_payment WHERE customer_id = ?1 "
    "ORDER BY created_at, kind DESC, id";

// Needs the entries oldest first, as kAccountEntriesSql orders them. A sale of 100.00, a payment
// of 30.00 and a sale of 5.50 show 100.00, 70.00 and 75.50; a payment beyond the debt takes its
// line below zero.
void apply_running_balance(std::vector<AccountEntry>& entries) {
  double running = 0;
  for (AccountEntry& e : entries) {
    running += e.kind == "sale" ? e.amount : -e.amount;
    e.balance_after = round_cents(running);
  }
}

CustomerAccount get_customer_account(const AppContext& app, std::int64_t customer_id) {
  Db db = open_db(app);
  CustomerAccount account;
  {
    // Read first so that an unknown id throws; the entries query alone would just find no lines
    // for it.
    Statement st = db.prepare(customer_with_balance_select() + "WHERE c.id = ?1");
    st.bind(1, customer_id);
    if (!st.step()) throw CommandError(kNoSuchCustomer);
    account.customer = read_customer_row(st);
  }
  Statement st = db.prepare(kAccountEntriesSql);
  st.bind(1, customer_id);
  while (st.step()) {
    // The 0.0 holds the place of balance_after until apply_running_balance fills it in, once all
    // lines are read.
    account.entries.push_back(AccountEntry{st.get_text(0), st.get_i64(1), st.get_text(2),
                                           st.get_opt_text(3), round_cents(st.get_f64(4)), 0.0,
                                           st.get_opt_text(5), st.get_opt_text(6)});
  }
  apply_running_balance(account.entries);
  return account;
}

void record_customer_payment(const AppContext& app, const CustomerPaymentInput& input) {
  // Written as a negation so that NaN is refused along with zero and negative amounts.
  if (!(input.amount > 0)) throw CommandError("El abono debe ser mayor a cero");
  if (!money_in_range(round_cents(input.amount)))
    throw CommandError("El abono es demasiado grande");
  const std::string& m = input.payment_method;
  if (m != "cash" && m != "card" && m != "transfer" && m != "terminal")
    throw CommandError("Forma de pago no válida para un abono");
  Db db = open_db(app);
  // The session read and the insert share one write transaction, so the
  // payment lands in the session that is open when it is stored.
  Transaction tx(db, Transaction::Kind::immediate);
  {
    Statement st = db.prepare("SELECT 1 FROM customer WHERE id = ?1");
    st.bind(1, input.customer_id);
    if (!st.step()) throw CommandError(kNoSuchCustomer);
  }
  const auto session = find_open_session(db);
  // Only cash needs an open session: a card, transfer or terminal payment without one is stored
  // with a null session_id and an empty cashier name.
  if (!session && m == "cash")
    throw CommandError("Abre la caja antes de recibir un abono en efectivo");
  // A payment that rounds to 0.00 is stored as such: the amount check is on
  // what was typed.
  db.prepare(
        "INSERT INTO customer_payment (customer_id, session_id, amount, payment_method, "
        "reference, notes, cashier_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind_all(input.customer_id,
                session ? std::optional<std::int64_t>(session->id) : std::nullopt,
                round_cents(input.amount), m, input.reference, input.notes,
                session ? session->cashier_name : std::string())
      .run();
  tx.commit();
}

ReceivablesSummary get_receivables_summary(const AppContext& app) {
  Db db = open_db(app);
  ReceivablesSummary summary;
  {
    // A customer who overpaid counts as 0, so that credit does not lower the total. Balances of
    // 12.50, 0.003 and -4.00 sum to 12.503, given as 12.50, with one debtor counted. Inactive
    // customers are included.
    Statement st =
        db.prepare(fmt::format("SELECT COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0), "
                               "COALESCE(SUM(CASE WHEN bal > {} THEN 1 ELSE 0 END), 0) "
                               "FROM (SELECT {} AS bal FROM customer c)",
                               kDebtorThreshold, kCustomerBalanceSql));
    if (!st.step()) throw DbError(kNoRows);
    summary.total_debt = round_cents(st.get_f64(0));
    summary.debtor_count = st.get_i64(1);
  }
  // Compares and sorts by the unrounded balance; rounding happens only as each row is read.
  Statement st = db.prepare(fmt::format("{}WHERE {} > {} ORDER BY saldo DESC LIMIT ?1",
                                        customer_with_balance_select(), kCustomerBalanceSql,
                                        kDebtorThreshold));
  st.bind(1, std::int64_t{5});
  while (st.step()) summary.top.push_back(read_customer_row(st));
  return summary;
}

}  // namespace kesto
