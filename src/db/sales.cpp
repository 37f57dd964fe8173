// Reading stored sales: one sale, today's sales and pages of the history.
// Lines of several sales are read with one statement, not one per sale.
#include "db/sales.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include <fmt/format.h>

#include "common/json.h"
#include "db/date_range.h"

namespace kesto {

const char* const kSaleSelectSql =
    "SELECT s.id, s.folio, s.subtotal, s.discount_total, s.total, s.payment_method, "
    "s.amount_received, s.change_given, s.payment_reference, s.customer_info, s.customer_id, "
    "c.name, s.status, s.cancelled_by, s.cashier_name, s.created_at\n"
    "FROM sale s\nLEFT JOIN customer c ON c.id = s.customer_id";

namespace {

constexpr const char* kItemColumns =
    "id, item_name, item_barcode, quantity, unit_price, discount, line_total, is_generic";

// Reads the eight line columns starting at `first`.
SaleItem read_sale_item_row(const Statement& st, int first = 0) {
  return SaleItem{st.get_i64(first),     st.get_text(first + 1), st.get_opt_text(first + 2),
                  st.get_f64(first + 3), st.get_f64(first + 4),  st.get_f64(first + 5),
                  st.get_f64(first + 6), st.get_bool(first + 7)};
}

// Attaches their lines to every sale of `sales` with one statement.
void attach_sale_items(Db& db, std::vector<Sale>& sales) {
  if (sales.empty()) return;
  Json ids = Json::array();
  std::unordered_map<std::int64_t, Sale*> by_id;
  for (Sale& s : sales) {
    ids.push_back(s.id);
    by_id.emplace(s.id, &s);
  }
  Statement st = db.prepare(fmt::format(
      "SELECT sale_id, {} FROM sale_item WHERE sale_id IN (SELECT value FROM json_each(?1)) "
      "ORDER BY sale_id, id",
      kItemColumns));
  st.bind(1, ids.dump());
  // The lines come grouped by sale: each sale's are gathered here and given
  // to it in one allocation of their exact number, instead of its vector
  // growing line by line (thousands of sales on a busy day).
  std::vector<SaleItem> run;
  Sale* owner = nullptr;
  auto hand_over = [&] {
    if (owner == nullptr) return;
    owner->items.reserve(owner->items.size() + run.size());
    std::move(run.begin(), run.end(), std::back_inserter(owner->items));
    run.clear();
  };
  while (st.step()) {
    const auto it = by_id.find(st.get_i64(0));
    if (it == by_id.end()) continue;
    if (it->second != owner) {
      hand_over();
      owner = it->second;
    }
    run.push_back(read_sale_item_row(st, 1));
  }
  hand_over();
}

// `expected` is how many rows the statement will give, when known: a busy
// day's thousands of records are then placed once, not moved at every
// doubling of the vector.
std::vector<Sale> read_sales(Statement& st, std::size_t expected = 0) {
  std::vector<Sale> sales;
  sales.reserve(expected);
  while (st.step()) sales.push_back(read_sale_row(st));
  return sales;
}

}  // namespace

Sale read_sale_row(const Statement& st) {
  Sale s;
  s.id = st.get_i64(0);
  s.folio = st.get_opt_text(1);
  s.subtotal = st.get_f64(2);
  s.discount_total = st.get_f64(3);
  s.total = st.get_f64(4);
  s.payment_method = st.get_text(5);
  s.amount_received = st.get_opt_f64(6);
  s.change_given = st.get_opt_f64(7);
  s.payment_reference = st.get_opt_text(8);
  s.customer_info = st.get_opt_text(9);
  s.customer_id = st.get_opt_i64(10);
  s.customer_name = st.get_opt_text(11);
  s.status = st.get_text(12);
  s.cancelled_by = st.get_opt_text(13);
  s.cashier_name = st.get_text(14);
  s.created_at = st.get_text(15);
  return s;
}

std::vector<SaleItem> load_sale_items(Db& db, std::int64_t sale_id) {
  Statement st = db.prepare(
      fmt::format("SELECT {} FROM sale_item WHERE sale_id = ?1 ORDER BY id", kItemColumns));
  st.bind(1, sale_id);
  std::vector<SaleItem> items;
  while (st.step()) items.push_back(read_sale_item_row(st));
  return items;
}

std::optional<Sale> get_sale_detail(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  Statement st = db.prepare(std::string(kSaleSelectSql) + " WHERE s.id = ?1");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  Sale sale = read_sale_row(st);
  sale.items = load_sale_items(db, id);
  return sale;
}

std::vector<Sale> get_today_sales(const AppContext& app) {
  Db db = open_db(app);
  const std::string today = date_equals_condition("s.created_at", "date('now', 'localtime')");
  Statement count = db.prepare(fmt::format("SELECT count(*) FROM sale s WHERE {}", today));
  const auto expected = static_cast<std::size_t>(count.step() ? count.get_i64(0) : 0);
  Statement st =
      db.prepare(fmt::format("{}\nWHERE {}\nORDER BY s.created_at DESC", kSaleSelectSql, today));
  std::vector<Sale> sales = read_sales(st, expected);
  attach_sale_items(db, sales);
  return sales;
}

std::optional<std::int64_t> last_sale_id(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare("SELECT MAX(id) FROM sale");
  if (!st.step()) return std::nullopt;
  return st.get_opt_i64(0);
}

Page<Sale> list_sales(const AppContext& app, const SaleListQuery& q) {
  Db db = open_db(app);
  // Each condition in two spellings. The count compares date(created_at)
  // with the texts, plainly: idx_day_sale holds that value, so the range is
  // a seek and date() is not worked out for every sale counted. The page
  // keeps the extra range on created_at and writes the status test as
  // +s.status, so the planner walks the created_at index in order and stops
  // after the page, instead of sorting every matching sale.
  std::string count_filter, page_filter;
  std::vector<std::string> values;
  auto add = [&](const std::string& count_sql, const std::string& page_sql) {
    count_filter += (count_filter.empty() ? "WHERE " : " AND ") + count_sql;
    page_filter += (page_filter.empty() ? "WHERE " : " AND ") + page_sql;
  };
  auto param = [&](const std::string& value) {
    values.push_back(value);
    return fmt::format("?{}", values.size());
  };
  if (q.date_from) {
    const std::string n = param(*q.date_from);
    add("date(s.created_at) >= " + n, date_from_condition("s.created_at", n));
  }
  if (q.date_to) {
    const std::string n = param(*q.date_to);
    add("date(s.created_at) <= " + n, date_to_condition("s.created_at", n));
  }
  if (q.status_filter && !q.status_filter->empty()) {
    const std::string n = param(*q.status_filter);
    add("s.status = " + n, "+s.status = " + n);
  }
  if (q.search && !q.search->empty()) {
    const auto c =
        fmt::format("(s.folio LIKE '%' || {0} || '%' OR s.customer_info LIKE '%' || {0} || '%')",
                    param(*q.search));
    add(c, c);
  }
  auto bind_values = [&](Statement& st) {
    for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i + 1), values[i]);
  };

  Page<Sale> page;
  page.page = q.page;
  page.per_page = q.per_page;
  {
    // With no filter the count is the tally the triggers keep: counting a
    // million sales walks a whole index on every page.
    std::optional<std::int64_t> tally;
    if (count_filter.empty()) {
      Statement st = db.prepare("SELECT sales FROM sale_tally WHERE id = 1");
      if (st.step()) tally = st.get_i64(0);
    }
    if (tally) {
      page.total = *tally;
    } else {
      Statement st = db.prepare("SELECT COUNT(*) FROM sale s " + count_filter);
      bind_values(st);
      if (!st.step()) throw DbError(kNoRows);
      page.total = st.get_i64(0);
    }
  }
  const int n = static_cast<int>(values.size());
  Statement st = db.prepare(fmt::format("{} {} ORDER BY s.created_at DESC LIMIT ?{} OFFSET ?{}",
                                        kSaleSelectSql, page_filter, n + 1, n + 2));
  bind_values(st);
  st.bind(n + 1, q.per_page).bind(n + 2, page_offset(q.page, q.per_page));
  page.items = read_sales(st);
  attach_sale_items(db, page.items);
  return page;
}

}  // namespace kesto
