/*
 * Holds two lists of command names and compares them with the command table. The caller runs
 * command_policy_problems first and goes on only when it returns an empty list. After that
 * is_excluded is asked about each call before the call is made, and only the exclusion list
 * decides there. The list of fuzzed names serves the comparison and the corpus builder, which
 * wants a seed call for each of its entries. Both lists are constant and built before main, so the
 * functions keep no state and can be called in any order from then on.
 */
#include "dispatcher/command_policy.h"

#include <algorithm>

#include "bridge/command_table.h"

namespace kesto::fuzzing {

// The header's extern declaration gives this const vector external linkage; without that include
// it would be private to this file and the corpus builder could not link to it. Adding a name here
// also calls for a seed block, or the corpus builder refuses the seed file. Entries are views of
// string literals, so they stay valid for the whole run.
const std::vector<PolicyEntry> kFuzzedCommands = {
    // Core
    {"get_settings", ""},
    {"update_settings", ""},
    {"get_store", ""},
    {"save_store", ""},
    {"update_store", ""},
    // Catalogue
    {"get_product", ""},
    {"create_product", ""},
    {"update_product", ""},
    {"quick_create_product", ""},
    {"activate_product", ""},
    {"deactivate_product", ""},
    {"quick_update_price", ""},
    {"list_products", ""},
    {"search_products", ""},
    {"find_product_by_barcode", ""},
    {"quick_update_stock", ""},
    {"conciliate_stock", ""},
    {"get_low_stock", ""},
    {"get_negative_stock", ""},
    {"list_categories", ""},
    {"create_category", ""},
    {"update_category", ""},
    {"delete_category", ""},
    {"get_product_image", "reads the data folder's pictures only"},
    // Sales
    {"create_sale", ""},
    {"cancel_sale", ""},
    {"list_sales", ""},
    {"get_sale_detail", ""},
    {"get_today_sales", ""},
    {"get_sales_summary", ""},
    {"get_top_products", ""},
    {"get_hourly_sales", ""},
    // Cash register
    {"get_open_session", ""},
    {"open_cash_session", ""},
    {"close_cash_session", ""},
    {"add_cash_movement", ""},
    {"get_session_summary", ""},
    {"list_cash_sessions", ""},
    // Customers
    {"list_customers", ""},
    {"get_customer", ""},
    {"create_customer", ""},
    {"update_customer", ""},
    {"set_customer_active", ""},
    {"get_customer_account", ""},
    {"record_customer_payment", ""},
    {"get_receivables_summary", ""},
    // Users
    {"list_users", ""},
    {"get_user", ""},
    {"create_user", ""},
    {"update_user", ""},
    {"set_user_pin", ""},
    {"set_user_active", ""},
    {"verify_pin", ""},
    {"require_permission", ""},
    {"users_configured", ""},
    // Suppliers and purchases
    {"list_suppliers", ""},
    {"get_supplier", ""},
    {"create_supplier", ""},
    {"update_supplier", ""},
    {"delete_supplier", ""},
    {"activate_supplier", ""},
    {"get_supplier_products", ""},
    {"link_supplier_product", ""},
    {"unlink_supplier_product", ""},
    {"create_purchase_order", ""},
    {"get_purchase_order", ""},
    {"list_purchase_orders", ""},
    {"update_payment_status", ""},
    {"get_pending_payments", ""},
    // Printing: the tickets are built from the shop; the scheduler they are
    // sent to is a socket path in the fuzz folder where nobody listens.
    {"print_sale_ticket", "CUPS_SERVER is a socket nobody serves"},
    {"print_last_ticket", "CUPS_SERVER is a socket nobody serves"},
    {"print_test_ticket", "CUPS_SERVER is a socket nobody serves"},
    {"print_cash_session_ticket", "CUPS_SERVER is a socket nobody serves"},
    {"open_cash_drawer", "CUPS_SERVER is a socket nobody serves"},
    {"list_printers", "CUPS_SERVER is a socket nobody serves"},
    {"render_ticket_preview", ""},
    {"render_sample_ticket", ""},
    // Server exchange: only the state stored in the shop.
    {"get_sync_state", ""},
    // Export: the path checks, with /bin/true as the desktop's opener.
    {"open_export", "the opener is /bin/true, the session bus a socket nobody serves"},
};

// A name here is skipped by the fuzzer and the sweep, and a seed block calling it makes the corpus
// builder fail. Moving a name to the other list therefore lets its calls run for real against the
// fuzz shop.
const std::vector<PolicyEntry> kExcludedCommands = {
    {"save_product_image", "downloads a picture from the address given (network)"},
    {"sync_now", "uploads to the maker's server (network)"},
    {"server_status", "asks the maker's server for its health (network)"},
    {"export_reports",
     "writes a workbook per call, as large and slow as the period asked makes it; the export's "
     "readers and writers have tests of their own"},
    // Each talks to the maker's server; their reply readers get fuzz targets
    // of their own (fuzz/sync/).
    {"restore_catalog", "downloads the catalogue from the maker's server (network)"},
    {"lookup_ean", "asks the maker's server about a barcode (network)"},
    {"fetch_suggestion_image", "downloads a picture (network)"},
    {"fetch_retailer_logo", "downloads a picture (network)"},
    // Printer set-up changes the machine's scheduler and may ask for rights
    // through pkexec; both have tests of their own against a private cupsd.
    {"printer_setup_scan", "asks the machine's scheduler for its devices, may ask for rights"},
    {"printer_setup_create", "creates a print queue on the machine, may ask for rights"},
};

namespace {

// Compares whole names, case included, by a linear scan: "sync_now" matches its entry, "sync" does
// not. The note takes no part.
bool listed(const std::vector<PolicyEntry>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const PolicyEntry& e) { return e.name == name; });
}

}  // namespace

// False means only that the name is not on the exclusion list. An unknown name also gets false,
// which is how it reaches the dispatcher to be refused there.
bool is_excluded(std::string_view name) {
  return listed(kExcludedCommands, name);
}

// Gathers every disagreement instead of stopping at the first, so one run shows all the names to
// settle.
std::vector<std::string> command_policy_problems() {
  std::vector<std::string> out;
  for (const Command& c : all_commands()) {
    const bool fuzzed = listed(kFuzzedCommands, c.name);
    const bool excluded = listed(kExcludedCommands, c.name);
    if (!fuzzed && !excluded)
      out.push_back("`" + std::string(c.name) +
                    "` is neither fuzzed nor excluded: add it to one list of "
                    "fuzz/dispatcher/command_policy.cpp (and a seed call to seeds.calls)");
    // Such a name would never be called, since callers consult only the exclusion list, while the
    // other list would still claim it as covered.
    if (fuzzed && excluded)
      out.push_back("`" + std::string(c.name) + "` is both fuzzed and excluded");
  }
  // The loop above walks the table, so it cannot notice a listed name that the table lacks, such
  // as one left behind after a rename. This pass goes the other way.
  for (const PolicyEntry& e : kFuzzedCommands)
    if (find_command(e.name) == nullptr)
      out.push_back("`" + std::string(e.name) + "` is fuzzed but not in the command table");
  return out;
}

}  // namespace kesto::fuzzing
