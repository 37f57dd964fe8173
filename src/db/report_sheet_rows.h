// The rows of the exported report sheets, read straight off the database:
// one query per sheet, stepped a row at a time through a cursor, the
// products' labels the sheets of lines look up, and the two facts the
// summary sheet prints. The sheets themselves (titles, columns, how a cell
// is written) are the export's (export/report_sheets.h).
//
// Easy to break:
//   - Each query yields exactly the columns of its sheet, in the sheet's
//     order (listed at SheetRows); a column added here must be added there.
//     Every label a cell shows ("Efectivo", "Cancelada", "Sí") is made by
//     the query itself.
//   - A column that shows a product's name, barcode or category in the
//     sheets of lines yields the product's id instead: the export fills it
//     in from read_product_labels, read once per export.
//   - The period dates always travel as bound parameters (?1 the first day,
//     ?2 the last, both inclusive); the SQL texts are fixed or built from
//     fixed column names only.
//   - Nothing here begins or ends a transaction: the export reads every
//     sheet inside the one read snapshot it opened, and a cursor's rows are
//     that snapshot's.
//   - A cursor hands out views into the engine's row buffer, valid only
//     until its next step: a year of a busy shop is millions of lines, and
//     nothing here gathers them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace kesto {

// Which sheet's rows a cursor reads. The columns, in order:
//   sales: folio, created_at, cashier, customer, payment method label, item
//     count, subtotal, discount, total, received, change, reference, status
//     label, cancelled_at, cancel reason, cancelled by
//   sale_lines: folio, created_at, item name, barcode, product id (for the
//     category), quantity, unit, unit price, unit cost, discount, line
//     total, profit (none without a cost), "Sí"/"No" quick sale, status label
//   cash_sessions: id, opened_at, closed_at, cashier, opening amount,
//     completed sales, their total, expected, counted, difference, status
//     label, notes
//   cash_movements: created_at, session id, type label, amount, reason,
//     cashier
//   purchases: id, order_date, supplier, item count, total, paid, owed,
//     payment status label, payment method label, notes
//   purchase_lines: purchase id, order_date, supplier, product name,
//     product's barcode, quantity, unit cost, line total
//   customer_payments: created_at, customer, amount, payment method label,
//     reference, notes, cashier
//   customer_balances (no period): name, phone, credit limit, balance,
//     last credit sale, last payment, "Sí"/"No" active, notes
//   stock (no period): name, barcode, category, supplier, unit, stock,
//     minimum, cost, price, value at cost, value at price, "Sí"/"No" below
//     the minimum, "Sí"/"No" active
//   inventory_movements: created_at, product id (for the name), product id
//     (for the barcode), type label, quantity, before, after, reference
//     (the sale's folio or "Compra #n"), reason
enum class SheetRows : std::uint8_t {
  sales,
  sale_lines,
  cash_sessions,
  cash_movements,
  purchases,
  purchase_lines,
  customer_payments,
  customer_balances,
  stock,
  inventory_movements,
};

// One stored value of the current row, as the engine holds it.
struct StoredValue {
  enum class Type : std::uint8_t { null, integer, real, text, blob };
  Type type = Type::null;
  std::int64_t integer = 0;
  double real = 0;
  // The text's bytes as stored (not checked as UTF-8), followed by a NUL;
  // valid until the cursor's next step.
  std::string_view text;
};

// One sheet's query, prepared once for many runs on one connection. Every
// failure throws DbError with the engine's text.
class SheetRowCursor {
 public:
  SheetRowCursor(Db& db, SheetRows which);
  ~SheetRowCursor();
  SheetRowCursor(SheetRowCursor&& other) noexcept;
  SheetRowCursor(const SheetRowCursor&) = delete;
  SheetRowCursor& operator=(const SheetRowCursor&) = delete;
  SheetRowCursor& operator=(SheetRowCursor&&) = delete;

  int column_count() const;
  // Starts a run from the first row; the sheets with a period take its
  // dates (yyyy-mm-dd), the others take none.
  void start();
  void start(const std::string& date_from, const std::string& date_to);
  // Advances to the next row; false once the rows are done.
  bool next();
  StoredValue value(int col) const;
  // Lets go of the rows (and the read they hold) before the next start.
  void stop();

 private:
  Db* db_;
  ::sqlite3_stmt* stmt_ = nullptr;
};

// What the sheets of lines show of a product: its current name, barcode
// and category name, each "" when the stored value is not a text.
struct ProductLabels {
  std::int64_t id = 0;
  std::string name;
  std::string barcode;
  std::string category;
};

struct ProductIdSpan {
  std::int64_t count = 0;
  std::int64_t max_id = 0;  // 0 without products
};

// How many products there are and their highest id, to size a table by id.
ProductIdSpan product_id_span(Db& db);
// Every product (inactive ones too), in no particular order.
void read_product_labels(Db& db, const std::function<void(ProductLabels&&)>& each);

// The summary sheet's shop name: the first store row's; none when there is
// no store, its name is not a text or the read fails.
std::optional<std::string> report_store_name(Db& db);
// The database's local time as the summary prints it ("18/12/2026 09:05");
// none when it cannot be read.
std::optional<std::string> report_generated_at(Db& db);

}  // namespace kesto
