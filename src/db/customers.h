// Customers who buy on credit, their accounts and their payments.
//
// A balance is never stored: kCustomerBalanceSql is its one definition,
// pasted into every statement that needs it (completed credit sales less
// their down payments, minus every payment). A customer owes when the
// unrounded balance is above kDebtorThreshold; sums of debt take every
// positive balance.
//
// Easy to break: "El cliente no existe" answers only a customer that is not
// there; a failing read answers the engine's own text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"

namespace kesto {

extern const char* const kCustomerBalanceSql;  // for the row aliased `c`
inline constexpr const char* kDebtorThreshold = "0.005";
inline constexpr const char* kNoSuchCustomer = "El cliente no existe";

struct CustomerInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> notes;
  std::optional<double> credit_limit;  // none: no limit; 0: no credit at all
  bool is_active = true;
};

struct Customer {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> notes;
  std::optional<double> credit_limit;
  bool is_active = true;
};

struct CustomerWithBalance {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> notes;
  std::optional<double> credit_limit;
  bool is_active = true;
  double balance = 0;  // in cents
};

struct CustomerListQuery {
  std::int64_t page = 1;
  std::int64_t per_page = 50;
  std::optional<std::string> search;
  bool only_debtors = false;
  bool include_inactive = false;
};

struct CustomerPage {
  std::vector<CustomerWithBalance> items;
  std::int64_t total = 0;
  std::int64_t page = 0;
  std::int64_t per_page = 0;
  double total_debt = 0;
};

struct CustomerPaymentInput {
  std::int64_t customer_id = 0;
  double amount = 0;
  std::string payment_method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
};

struct AccountEntry {
  std::string kind;  // "sale" or "payment"
  std::int64_t id = 0;
  std::string date;
  std::optional<std::string> folio;
  double amount = 0;
  double balance_after = 0;
  std::optional<std::string> method;
  std::optional<std::string> note;
};

struct CustomerAccount {
  CustomerWithBalance customer;
  std::vector<AccountEntry> entries;
};

struct ReceivablesSummary {
  double total_debt = 0;
  std::int64_t debtor_count = 0;
  std::vector<CustomerWithBalance> top;
};

// Customer rows with their balance: the select (ending after FROM, the
// balance column named `saldo`) and the reader of its seven columns.
std::string customer_with_balance_select();
CustomerWithBalance read_customer_row(const Statement& st);

// The balance in cents, on the caller's connection (and transaction).
double customer_balance(Db& db, std::int64_t customer_id);

// Throws the first failing rule's text.
void validate_customer_input(const CustomerInput& input);

CustomerPage list_customers(const AppContext& app, const CustomerListQuery& query);
std::optional<Customer> get_customer(const AppContext& app, std::int64_t id);
CustomerWithBalance create_customer(const AppContext& app, const CustomerInput& input);
void update_customer(const AppContext& app, const CustomerInput& input);
void set_customer_active(const AppContext& app, std::int64_t id, bool active);

// The lines of customer ?1's account, oldest first: kind ('sale' or
// 'payment'), id, created_at, folio, amount, method, notes.
extern const char* const kAccountEntriesSql;
CustomerAccount get_customer_account(const AppContext& app, std::int64_t customer_id);
void record_customer_payment(const AppContext& app, const CustomerPaymentInput& input);
ReceivablesSummary get_receivables_summary(const AppContext& app);

// Fills in balance_after: sales add, payments subtract; each line shows the
// running sum in cents while the sum itself runs unrounded.
void apply_running_balance(std::vector<AccountEntry>& entries);

}  // namespace kesto
