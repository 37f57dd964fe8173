/*
 * Reads a shop's database through SQL and returns one line of text for each broken rule it finds.
 * The checks run one after another on the same connection and append to one shared list, so a
 * failure in one does not hide those of the next. Stock amounts are turned into whole millionths
 * before they are compared; the other checks work on counts, text and raw values.
 */
#include "support/shop_invariants.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "common/quantity.h"

namespace kesto::testing {

namespace {

// A stock quantity in millionths; none when it is not a number the ledger
// can hold (then the rounding the ledger relies on is not exact).
std::optional<std::int64_t> units(std::optional<double> q) {
  if (!q || !stock_in_range(*q)) return std::nullopt;
  // Whole numbers make sums exact: 0.1 + 0.2 differs from 0.3 in doubles, but 100000 + 200000 is
  // 300000.
  return std::llround(*q * kStockScale);
}

void check_pragma(Db& db, std::vector<std::string>& out) {
  Statement integrity = db.prepare("PRAGMA integrity_check");
  while (integrity.step()) {
    const std::string row = integrity.is_null(0) ? "NULL" : integrity.get_text(0);
    // SQLite answers a single row "ok" when it finds nothing wrong, and otherwise a row for each
    // problem.
    if (row != "ok") out.push_back("integrity_check: " + row);
  }
  Statement keys = db.prepare("PRAGMA foreign_key_check");
  while (keys.step()) {
    // The row id is NULL for a table without rowids, shown here as -1.
    out.push_back(fmt::format("foreign_key_check: {} row {} refers to a missing {}",
                              keys.get_text(0), keys.is_null(1) ? -1 : keys.get_i64(1),
                              keys.get_text(2)));
  }
}

struct Ledger {
  std::int64_t movements = 0;
  std::optional<std::int64_t> last_new;  // in millionths
};

void check_stock_ledger(Db& db, std::vector<std::string>& out) {
  std::map<std::int64_t, Ledger> ledgers;
  // Ordering by id within a product is what lets each movement be compared with the one before it.
  Statement moves = db.prepare(
      "SELECT product_id, id, quantity, previous_stock, new_stock FROM inventory_movement "
      "ORDER BY product_id, id");
  while (moves.step()) {
    const std::int64_t product = moves.get_i64(0);
    const std::int64_t id = moves.get_i64(1);
    const auto quantity = units(moves.get_opt_f64(2));
    const auto previous = units(moves.get_opt_f64(3));
    const auto next = units(moves.get_opt_f64(4));
    Ledger& ledger = ledgers[product];
    ++ledger.movements;
    if (!quantity || !previous || !next) {
      out.push_back(fmt::format("movement {} of product {}: a quantity missing or out of range", id,
                                product));
      // The end of this movement is unknown, so the next one is not compared with it and the chain
      // starts afresh there.
      ledger.last_new = std::nullopt;
      continue;
    }
    // Selling 2 of 5 must read 3000000 - 5000000 = -2000000.
    if (*next - *previous != *quantity)
      out.push_back(fmt::format("movement {} of product {}: {} + {} != {} (millionths)", id,
                                product, *previous, *quantity, *next));
    if (ledger.movements > 1 && ledger.last_new && *ledger.last_new != *previous)
      out.push_back(
          fmt::format("movement {} of product {} starts at {}, the one before ended at {}", id,
                      product, *previous, *ledger.last_new));
    ledger.last_new = next;
  }

  std::map<std::int64_t, std::optional<double>> stock;
  Statement rows = db.prepare("SELECT product_id, quantity FROM stock");
  while (rows.step()) stock[rows.get_i64(0)] = rows.get_opt_f64(1);

  for (const auto& [product, ledger] : ledgers) {
    const auto it = stock.find(product);
    // A product with movements but no stock row counts as holding 0, whereas a row whose quantity
    // is NULL is reported.
    const auto stored = units(it == stock.end() ? std::optional<double>(0.0) : it->second);
    if (!stored) {
      out.push_back(fmt::format("product {}: stored stock missing or out of range", product));
    } else if (ledger.last_new && *ledger.last_new != *stored) {
      out.push_back(fmt::format("product {}: stock {} but its ledger ends at {} (millionths)",
                                product, *stored, *ledger.last_new));
    }
  }
  // The pass above starts from the ledgers, so stock rows of products that never moved are looked
  // at here; zero is accepted for them.
  for (const auto& [product, quantity] : stock) {
    if (ledgers.contains(product)) continue;
    const auto stored = units(quantity);
    if (!stored || *stored != 0)
      out.push_back(fmt::format("product {}: stock {} without any movement", product,
                                quantity ? fmt::format("{}", *quantity) : "NULL"));
  }
}

void check_sales(Db& db, std::vector<std::string>& out) {
  Statement no_folio = db.prepare("SELECT id FROM sale WHERE folio IS NULL OR folio = ''");
  while (no_folio.step()) out.push_back(fmt::format("sale {} has no folio", no_folio.get_i64(0)));
  Statement no_lines = db.prepare(
      "SELECT s.id FROM sale s WHERE NOT EXISTS (SELECT 1 FROM sale_item i WHERE i.sale_id = "
      "s.id)");
  while (no_lines.step()) out.push_back(fmt::format("sale {} has no lines", no_lines.get_i64(0)));
  Statement tally =
      db.prepare("SELECT (SELECT sales FROM sale_tally WHERE id = 1), (SELECT COUNT(*) FROM sale)");
  // The subselects always give one row; a missing tally row shows up as NULL and is reported.
  if (tally.step() && (tally.is_null(0) || tally.get_i64(0) != tally.get_i64(1)))
    out.push_back(fmt::format("the stored count of sales is {}, there are {}",
                              tally.is_null(0) ? "NULL" : std::to_string(tally.get_i64(0)),
                              tally.get_i64(1)));
}

void check_cash(Db& db, std::vector<std::string>& out) {
  Statement open = db.prepare("SELECT COUNT(*) FROM cash_register_session WHERE status = 'open'");
  if (open.step() && open.get_i64(0) > 1)
    out.push_back(fmt::format("{} cash registers are open at once", open.get_i64(0)));
}

// Every REAL column of every table of ours, in one statement.
void check_finite(Db& db, std::vector<std::string>& out) {
  std::string sql;
  {
    // Lists the REAL columns from the schema, so new tables are covered without a change here.
    // Each becomes one SELECT joined by UNION ALL. The bound is the largest finite double, so only
    // infinities exceed it, and NULLs compare as unknown and pass.
    Statement st = db.prepare(
        "SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c "
        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND upper(c.type) = 'REAL'");
    while (st.step()) {
      // The names come from the schema itself, quoted as identifiers.
      sql += fmt::format(
          "{0}SELECT '{1}.{2}', rowid FROM \"{1}\" WHERE abs(\"{2}\") > 1.7976931348623157e308",
          sql.empty() ? "" : " UNION ALL ", st.get_text(0), st.get_text(1));
    }
  }
  // Without REAL columns there is no statement to run, as " LIMIT 20" alone is not SQL.
  if (sql.empty()) return;
  // The limit covers the whole union, so at most 20 values are reported.
  Statement st = db.prepare(sql + " LIMIT 20");
  while (st.step())
    out.push_back(fmt::format("{} of row {} is infinite", st.get_text(0), st.get_i64(1)));
}

}  // namespace

// An empty list means that every check passed.
std::vector<std::string> shop_invariant_failures(Db& db) {
  std::vector<std::string> out;
  check_pragma(db, out);
  check_stock_ledger(db, out);
  check_sales(db, out);
  check_cash(db, out);
  check_finite(db, out);
  return out;
}

}  // namespace kesto::testing
