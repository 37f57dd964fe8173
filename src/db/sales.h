// Sales: the stored sale with its lines, how it is written (create_sale,
// cancel_sale), read (detail, today, pages) and summed (reports, in
// sales_reports.h).
//
// Rules easy to break:
//   - A sale, its lines, its stock movements and its stock rows are written
//     in one IMMEDIATE transaction together with the open-session lookup, so
//     a sale never lands in a session that closed meanwhile and a failure
//     leaves nothing behind.
//   - Nothing that can fail runs after a sale's commit: the answer is built
//     from values read inside the transaction, so a stored sale is never
//     answered as a failure (the cashier would charge twice).
//   - Stored stock goes through round_stock, and every movement keeps
//     new_stock = previous_stock + quantity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"
#include "db/paging.h"

namespace kesto {

struct SaleItem {
  std::int64_t id = 0;
  std::string item_name;
  std::optional<std::string> item_barcode;
  double quantity = 0;
  double unit_price = 0;
  double discount = 0;
  double line_total = 0;
  bool is_generic = false;
};

struct Sale {
  std::int64_t id = 0;
  std::optional<std::string> folio;
  double subtotal = 0;
  double discount_total = 0;
  double total = 0;
  std::string payment_method;
  std::optional<double> amount_received;
  std::optional<double> change_given;
  std::optional<std::string> payment_reference;
  std::optional<std::string> customer_info;
  std::optional<std::int64_t> customer_id;
  std::optional<std::string> customer_name;
  std::string status;
  std::optional<std::string> cancelled_by;
  std::string cashier_name;
  std::string created_at;
  std::vector<SaleItem> items;
};

struct SaleItemInput {
  std::optional<std::int64_t> product_id;
  std::string item_name;
  std::optional<std::string> item_barcode;
  std::string item_unit;
  double quantity = 0;
  double unit_price = 0;
  std::optional<double> unit_cost;
  double discount = 0;
  bool is_generic = false;
};

struct CreateSaleInput {
  std::string payment_method;
  std::optional<double> amount_received;
  std::optional<std::string> payment_reference;
  std::optional<std::string> customer_info;
  std::optional<std::int64_t> customer_id;
  std::optional<std::int64_t> user_id;
  std::vector<SaleItemInput> items;
  std::optional<std::string> notes;
};

struct CreateSaleResult {
  std::int64_t id = 0;
  std::string folio;
  double subtotal = 0;
  double discount_total = 0;
  double total = 0;
  std::optional<double> change_given;
  std::string created_at;
};

struct SaleListQuery {
  std::int64_t page = 1;
  std::int64_t per_page = 50;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> status_filter;
  std::optional<std::string> search;
};

// The sixteen header columns of a Sale (keys 1 to 16, customer name through
// the join), ending after "LEFT JOIN customer c ON c.id = s.customer_id".
extern const char* const kSaleSelectSql;

Sale read_sale_row(const Statement& st);
// One sale's lines, in the order they were written.
std::vector<SaleItem> load_sale_items(Db& db, std::int64_t sale_id);

// None when no sale has that id.
std::optional<Sale> get_sale_detail(const AppContext& app, std::int64_t id);
std::vector<Sale> get_today_sales(const AppContext& app);
// The newest sale of any status; none when there is no sale.
std::optional<std::int64_t> last_sale_id(const AppContext& app);
Page<Sale> list_sales(const AppContext& app, const SaleListQuery& query);

CreateSaleResult create_sale(const AppContext& app, const CreateSaleInput& input);
void cancel_sale(const AppContext& app, std::int64_t sale_id, const std::string& reason,
                 const std::optional<std::string>& cancelled_by);

// "V-" + yyyymmdd + "-" + the id padded to at least four digits.
std::string sale_folio(std::string_view yyyymmdd, std::int64_t sale_id);

}  // namespace kesto
