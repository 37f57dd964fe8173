// The cash register: sessions from opening to counted close, the cash moved
// in and out by hand, and the figures of a session.
//
// Rules easy to break:
//   - At most one session is open. Opening checks and inserts inside one
//     IMMEDIATE transaction, so two programs (or two threads) opening at
//     once serialise on the write lock and the second sees the first.
//   - A failed read is never "no open session": callers get the engine's
//     error, and two open sessions (left by an old database) are refused
//     rather than one of them picked.
//   - The expected cash has one definition, kExpectedAmountSql; the summary
//     reads the same terms one by one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"
#include "db/paging.h"

namespace kesto {

struct CashRegisterSession {
  std::int64_t id = 0;
  std::string opened_at;
  std::optional<std::string> closed_at;
  double opening_amount = 0;
  std::optional<double> closing_amount;
  std::optional<double> expected_amount;
  std::optional<double> difference;
  std::string cashier_name;
  std::optional<std::string> notes;
  std::string status;
};

// The columns read_cash_session reads, for a query to end with its own
// WHERE, ORDER BY and LIMIT.
inline constexpr const char* kCashSessionColumns =
    "SELECT id, opened_at, closed_at, opening_amount, closing_amount, expected_amount, "
    "difference, cashier_name, notes, status FROM cash_register_session ";

// The current row of a query on kCashSessionColumns.
CashRegisterSession read_cash_session(const Statement& st);

struct OpenSessionInput {
  double opening_amount = 0;
  std::string cashier_name;
};

struct CloseSessionInput {
  double closing_amount = 0;
  std::optional<std::string> notes;
};

struct CashMovement {
  std::optional<std::int64_t> id;
  std::int64_t session_id = 0;
  std::string movement_type;  // entry or withdrawal (column `type`)
  double amount = 0;
  std::string reason;
  std::optional<std::string> created_at;
};

struct SessionSummary {
  CashRegisterSession session;
  double total_sales_cash = 0;
  double total_entries = 0;
  double total_withdrawals = 0;
  double credit_down_payments = 0;
  double customer_payments_cash = 0;
  std::vector<CashMovement> movements;
};

struct CashSessionListItem {
  std::int64_t id = 0;
  std::string cashier_name;
  std::string opened_at;
  std::optional<std::string> closed_at;
  double opening_amount = 0;
  std::optional<double> closing_amount;
  std::optional<double> expected_amount;
  std::optional<double> difference;
  double total_sales = 0;
  std::string status;
};

// The expected cash of the session row aliased `crs`: opening amount, plus
// completed cash sales (a mixed sale only its cash part), plus down payments
// of completed credit sales, plus cash customer payments, plus entries,
// minus withdrawals.
extern const char* const kExpectedAmountSql;

inline constexpr const char* kNoOpenSession =
    "No hay una caja abierta. Abre la caja antes de registrar ventas.";
inline constexpr const char* kTwoOpenSessions =
    "Hay más de una caja abierta. Cierra una antes de continuar.";

// The open session as a writer needs it.
struct OpenSessionRef {
  std::int64_t id = 0;
  std::string cashier_name;
};

// None when no session is open. A failed read throws the engine's error;
// two open sessions throw kTwoOpenSessions. Call it inside the writer's
// own transaction so the session cannot close in between.
std::optional<OpenSessionRef> find_open_session(Db& db);

// The open session (the oldest, should an old database hold two), or none.
std::optional<CashRegisterSession> get_open_session(const AppContext& app);
CashRegisterSession open_cash_session(const AppContext& app, const OpenSessionInput& input);
CashRegisterSession close_cash_session(const AppContext& app, std::int64_t session_id,
                                       const CloseSessionInput& input);

// Recomputed now, in cents, open or closed; "La caja no existe" for an
// unknown id.
double session_expected_amount(const AppContext& app, std::int64_t session_id);
// Completed sales summed by payment-method code, in code order; not rounded.
std::vector<std::pair<std::string, double>> session_sales_by_method(const AppContext& app,
                                                                    std::int64_t session_id);

CashMovement add_cash_movement(const AppContext& app, const CashMovement& movement);
SessionSummary get_session_summary(const AppContext& app, std::int64_t session_id);
Page<CashSessionListItem> list_cash_sessions(const AppContext& app, std::int64_t page,
                                             std::int64_t per_page);

}  // namespace kesto
