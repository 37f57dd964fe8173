// Commands of customer credit: customers, their accounts, payments and
// receivables.
#include "bridge/command_table.h"
#include "bridge/wire_customers.h"

namespace kesto {

namespace {

using namespace command_names;

// Parameters are read left to right and the first bad one answers the call: in list_customers a
// wrong "page" is reported even if "perPage" is wrong too.
constexpr Command kCustomerCommands[] = {
    command(
        "list_customers", CommandMode::ordinary,
        [](const AppContext& app, optional<int64_t> page, optional<int64_t> per_page,
           optional<string> search, optional<bool> only_debtors, optional<bool> include_inactive) {
          // Starts from the query's own defaults, then sets each of these five fields, so absent
          // and null keys give the same query.
          CustomerListQuery q;
          q.page = page.value_or(1);
          q.per_page = per_page.value_or(50);
          q.search = std::move(search);
          // Both flags are off unless the page sends true, so a call without keys asks for neither
          // debtors only nor inactive customers.
          q.only_debtors = only_debtors.value_or(false);
          q.include_inactive = include_inactive.value_or(false);
          return list_customers(app, q);
        },
        param<optional<int64_t>>("page"), param<optional<int64_t>>("perPage"),
        param<optional<string>>("search"), param<optional<bool>>("onlyDebtors"),
        param<optional<bool>>("includeInactive")),
    command(
        "get_customer", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_customer(app, id); },
        param<int64_t>("id")),
    command(
        "create_customer", CommandMode::ordinary,
        [](const AppContext& app, const CustomerInput& customer) {
          // The service's result goes back to the page, whereas update_customer, which takes the
          // same record, answers "null".
          return create_customer(app, customer);
        },
        param<CustomerInput>("customer")),
    command(
        "update_customer", CommandMode::ordinary,
        [](const AppContext& app, const CustomerInput& customer) {
          update_customer(app, customer);
        },
        param<CustomerInput>("customer")),
    command(
        "set_customer_active", CommandMode::ordinary,
        [](const AppContext& app, int64_t id, bool active) {
          // One command serves both directions, so the flag is required and must be a JSON
          // boolean: 1 or "true" is refused.
          set_customer_active(app, id, active);
        },
        param<int64_t>("id"), param<bool>("active")),
    command(
        "get_customer_account", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_customer_account(app, id); },
        param<int64_t>("customerId")),
    command(
        "record_customer_payment", CommandMode::ordinary,
        [](const AppContext& app, const CustomerPaymentInput& input) {
          // Runs as an ordinary command, one at a time on the caller's thread, so two payments
          // sent in quick succession do not overlap.
          record_customer_payment(app, input);
        },
        param<CustomerPaymentInput>("input")),
    command("get_receivables_summary", CommandMode::ordinary,
            [](const AppContext& app) { return get_receivables_summary(app); }),
};

}  // namespace

// The command table calls this once, while it is being built, and copies the rows.
std::span<const Command> customers_commands() {
  return kCustomerCommands;
}

}  // namespace kesto
